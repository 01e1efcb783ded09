#line 300
void Forge(inout vec4 color) { color.rgb = SBFloat3(uint64_t(floatBitsToUint(color.x)) + 64ul).value; }
