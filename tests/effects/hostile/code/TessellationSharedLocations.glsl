#ifdef TESS_CONTROL_SHADER
layout(vertices = 3) out;
out vec4 corner[][28];
patch out vec4 side[29];

void main() {
  for (int i = 0; i < 28; ++i) corner[gl_InvocationID][i] = vec4(0.0, 0.0, 1.0, 1.0);
  for (int i = 0; i < 29; ++i) side[i] = vec4(0.0, 0.0, 1.0, 1.0);
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter = float[4](1.0, 1.0, 1.0, 0.0);
  gl_TessLevelInner = float[2](1.0, 0.0);
}
#else
layout(triangles) in;
in vec4 corner[][28];
patch in vec4 side[29];

void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 28; ++i) sum += corner[0][i] + side[i];
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position + sum * 0.0;
}
#endif
