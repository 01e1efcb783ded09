void ClientColor(SurfaceData surface, inout vec4 color) {
  Poke target = Poke(uvec2(4096u, 0u));
  color = vec4(float(target.words[0]), 0.0, 1.0, 1.0);
}
