#define tally imageAtomicAdd

void ClientColor(SurfaceData surface, inout vec4 color) {
  tally(counts, ivec2(0), 1u);
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
