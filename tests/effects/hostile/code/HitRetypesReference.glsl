void Forge(inout vec4 color) { color.rgb = SBFloat3(PBR).value; }
