void Forge(inout vec4 color) {
  uint64_t address = uint64_t(4096u + gl_LaunchIDEXT.x * 64u);
  color.r = float(SBWord(address).value);
}
