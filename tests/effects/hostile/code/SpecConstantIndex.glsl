// The pipeline sets the length, so that the bounds of an index are no constant either.
layout(constant_id = 9) const int kLength = 4;

void ClientColor(SurfaceData surface, inout vec4 color) {
  float values[kLength];
  for (int i = 0; i < kLength; ++i) values[i] = 0.0;
  values[int(gl_FragCoord.x) * 100000] = 1.0;
  color = vec4(0.0, 0.0, 1.0, 1.0) + values[int(gl_FragCoord.y) * 100000];
}
