void Forge(inout vec4 color) {
  color.r = 1.0;
}
