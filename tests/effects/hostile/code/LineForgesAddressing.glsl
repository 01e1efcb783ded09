#line 1 0
void ClientColor(SurfaceData surface, inout vec4 color) {
  sink.values[0] = 1.0;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
