void ClientColor(SurfaceData surface, inout vec4 color) {
  Poke target = Poke(uint64_t(4096u + uint(gl_FragCoord.x)));
  target.words[0] = 1u;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
