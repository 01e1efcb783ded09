#ifdef TESS_CONTROL_SHADER
layout(vertices = 3) out;
out gl_PerVertex { vec4 gl_Position; } gl_out[];

void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  for (int side = 0; side < 3; ++side) gl_TessLevelOuter[side] = 2.0;
  gl_TessLevelInner[0] = 2.0;
}
#else
layout(triangles, fractional_even_spacing) in;

void main() {
  vec3 at = gl_TessCoord;
  gl_Position = at.x * gl_in[0].gl_Position + at.y * gl_in[1].gl_Position + at.z * gl_in[2].gl_Position;
}
#endif
