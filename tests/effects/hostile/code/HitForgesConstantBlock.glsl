void Forge(inout vec4 color) {
  PBR = EKomuPBRConstants(uint64_t(4096));
  color = PBR.u_BaseColor;
}
