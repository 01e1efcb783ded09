#ifdef TESS_CONTROL_SHADER
layout(vertices = 3) out;
layout(location = 3) in vec4 extra[];

void main() {
  vec4 copied[gl_MaxPatchVertices] = extra;
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position + copied[30] * 0.0;
  gl_TessLevelOuter = float[4](1.0, 1.0, 1.0, 1.0);
  gl_TessLevelInner = float[2](1.0, 1.0);
}
#else
layout(triangles) in;

void main() {
  gl_Position = mat3x4(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position) * gl_TessCoord;
}
#endif
