void ClientColor(SurfaceData surface, inout vec4 color) {
  atomic\
Add(sink.words[0], 1u);
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
