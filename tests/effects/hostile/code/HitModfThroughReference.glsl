void Forge(inout vec4 color) {
  color.r = modf(color.r * 7.5, PBR.u_Metalness);
}
