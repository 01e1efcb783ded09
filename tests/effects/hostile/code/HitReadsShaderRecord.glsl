void Forge(inout vec4 color) { color.r = float(SBRecord.material + 1u); }
