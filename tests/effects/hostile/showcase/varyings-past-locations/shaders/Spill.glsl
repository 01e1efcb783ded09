// An array of forty floats takes a location for each of them.
#ifdef VERTEX_SHADER
out float spill[40];

void ClientVertex(inout VertexData vertex) {
  for (int i = 0; i < 40; ++i) spill[i] = 1.0;
}
#else
in float spill[40];

void ClientColor(SurfaceData surface, inout vec4 color) {
  float sum = 0.0;
  for (int i = 0; i < 40; ++i) sum += spill[i];
  color = vec4(sum / 40.0, 0.0, sum / 40.0, 1.0);
}
#endif
