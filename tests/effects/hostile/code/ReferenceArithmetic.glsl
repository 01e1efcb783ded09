void ClientColor(SurfaceData surface, inout vec4 color) {
  Poke start = Poke(uint64_t(0x10000));
  Poke target = Poke(uint64_t(start) + uint64_t(gl_FragCoord.x) * 4ul);
  target.words[0] = 7u;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
