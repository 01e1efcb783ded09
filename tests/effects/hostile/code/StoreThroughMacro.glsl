#define KEEP(where, value) where = value
#define SLOT sink.words

void ClientColor(SurfaceData surface, inout vec4 color) {
  KEEP(SLOT[1], 9u);
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
