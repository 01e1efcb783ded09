void Forge(inout vec4 color) {
  SBBarycentrics = vec2(1.0e9);
  color = vec4(SBGetFloat2(SBTexCoord0), 0.0, 1.0);
}
