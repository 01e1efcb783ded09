void Leave(out EKomuPBRConstants block) {}

void Forge(inout vec4 color) {
  EKomuPBRConstants block = PBR;
  Leave(block);
  color = block.u_BaseColor;
}
