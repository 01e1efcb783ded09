EKomuPBRConstants early = PBR;

void Forge(inout vec4 color) { color = early.u_BaseColor; }
