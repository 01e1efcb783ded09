#ifdef TESS_CONTROL_SHADER
layout(vertices = 100) out;

void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID % 3].gl_Position;
  gl_TessLevelOuter[0] = 1.0;
  gl_TessLevelOuter[1] = 1.0;
  gl_TessLevelOuter[2] = 1.0;
  gl_TessLevelInner[0] = 1.0;
}
#else
layout(triangles) in;

void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position;
}
#endif
