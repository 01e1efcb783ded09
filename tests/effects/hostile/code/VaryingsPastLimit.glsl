#ifdef VERTEX_SHADER
out vec4 many[100];

void ClientVertex(inout VertexData vertex) {
  for (int i = 0; i < 100; ++i) many[i] = vec4(0.0, 0.0, 1.0, 1.0);
}
#else
in vec4 many[100];

void ClientColor(SurfaceData surface, inout vec4 color) { color = many[int(gl_FragCoord.x)]; }
#endif
