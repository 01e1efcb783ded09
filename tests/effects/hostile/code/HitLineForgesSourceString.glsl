#line 300 1
void Forge(inout vec4 color) {
  SBWord word = SBWord(SBObjects.addresses[0] + 64ul);
  color.r = uintBitsToFloat(word.value);
}
