EKomuPBRConstants stray;

void Forge(inout vec4 color) { color = stray.u_BaseColor; }
