#ifdef TESS_CONTROL_SHADER
layout(vertices = 3) out;
out vec4 side[];

void main() {
  side[gl_InvocationID] = vec4(0.0, 0.0, 1.0, 1.0);
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter = float[4](1.0, 1.0, 1.0, 0.0);
  gl_TessLevelInner[0] = 1.0;
}
#else
layout(triangles) in;
patch in vec4 side;

void main() {
  mat3x4 corners = mat3x4(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position);
  gl_Position = corners * gl_TessCoord * side.w;
}
#endif
