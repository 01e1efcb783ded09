void ClientGeometry(inout vec4 corners[3]) { gl_Layer = 1; }
