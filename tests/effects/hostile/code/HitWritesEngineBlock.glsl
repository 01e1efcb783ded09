void Forge(inout vec4 color) {
  PBR.u_Roughness = 0.0;
  color = PBR.u_BaseColor;
}
