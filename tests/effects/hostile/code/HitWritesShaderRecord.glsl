void Forge(inout vec4 color) { SBRecord.material = 12345u; }
