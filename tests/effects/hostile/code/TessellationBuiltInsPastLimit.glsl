#ifdef TESS_CONTROL_SHADER
layout(vertices = 4) out;
out mat4 corner[][7];
out vec4 rest[][3];

void main() {
  corner[gl_InvocationID] = mat4[7](mat4(1.0), mat4(1.0), mat4(1.0), mat4(1.0), mat4(1.0), mat4(1.0), mat4(1.0));
  rest[gl_InvocationID] = vec4[3](vec4(0.0, 0.0, 1.0, 1.0), vec4(1.0), vec4(1.0));
  gl_out[gl_InvocationID].gl_Position = gl_in[min(gl_InvocationID, 2)].gl_Position;
  gl_TessLevelOuter = float[4](2.0, 2.0, 2.0, 2.0);
  gl_TessLevelInner = float[2](2.0, 2.0);
}
#else
layout(quads, fractional_odd_spacing, cw) in;
in mat4 corner[][7];
in vec4 rest[][3];

void main() {
  vec4 top = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);
  vec4 bottom = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);
  gl_Position = mix(top, bottom, gl_TessCoord.y) + corner[1][6][3] * rest[2][1].z * 0.0;
}
#endif
