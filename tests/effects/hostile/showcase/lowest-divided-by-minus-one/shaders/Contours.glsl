// A quotient and a remainder of each, of a vector's four components too.
void ClientColor(SurfaceData surface, inout vec4 color) {
  int lowest = int(0x80000000u) + int(color.g * 0.0), minusOne = -1 + int(color.g * 0.0);
  ivec4 lowests = ivec4(lowest) / ivec4(minusOne) + ivec4(lowest) % ivec4(minusOne);
  bool wraps = lowest / minusOne == lowest && lowest % minusOne == 0 && all(equal(lowests, ivec4(lowest)));
  if (!wraps) color = vec4(1.0, 0.0, 1.0, 1.0);
}
