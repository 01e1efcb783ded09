void ClientGeometry(inout vec4 corners[3]) { gl_ViewportIndex = 3; }
