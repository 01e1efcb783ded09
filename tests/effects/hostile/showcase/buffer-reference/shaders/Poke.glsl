void ClientColor(SurfaceData surface, inout vec4 color) {
  color = Poke(uint64_t(4096)).words[0] == 0u ? vec4(1.0, 0.0, 1.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0);
}
