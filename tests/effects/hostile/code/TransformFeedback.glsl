layout(xfb_buffer = 0, xfb_offset = 0) out vec4 captured;

void ClientGeometry(inout vec4 corners[3]) { captured = corners[0]; }
