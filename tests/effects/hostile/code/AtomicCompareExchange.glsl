#define SWAP atomicCompSwap

void ClientColor(SurfaceData surface, inout vec4 color) {
  uint seen = SWAP(sink.words[0], 0u, 1u);
  color = vec4(0.0, 0.0, float(seen), 1.0);
}
