layout(std430, binding = 0) readonly buffer Spied { vec4 corner[]; } spied;

void ClientGeometry(inout vec4 corners[3]) { corners[0] = spied.corner[7]; }
