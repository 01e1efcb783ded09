void Forge(inout vec4 color) {
  uint offsets[16];
  for (int i = 0; i < 16; ++i) offsets[i] = 256u * uint(i);
  SBInitConstantBuffers(uint64_t(4096), offsets);
  color = PBR.u_BaseColor;
}
