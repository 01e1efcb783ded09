// Built only for a client effect that has a geometry source of its own.

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

void main() {
  vec4 corners[3] = vec4[](gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position);
#ifdef _HAS_CLIENT_GEOMETRY
  ClientGeometry(corners);
#endif
  for (int i = 0; i < 3; ++i) {
    _CopyVaryings(i);
    gl_Position = corners[i];
    EmitVertex();
  }
}
