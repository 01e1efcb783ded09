// A global, so that the conversion runs where the engine's main begins.
Poke Target = Poke(uint64_t(4096));

void ClientColor(SurfaceData surface, inout vec4 color) {
  Target.words[int(gl_FragCoord.x)] = 1u;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
