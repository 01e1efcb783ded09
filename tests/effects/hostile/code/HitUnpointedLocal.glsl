void Forge(inout vec4 color) {
  EKomuPBRConstants stray;
  color = stray.u_BaseColor;
}
