void Forge(inout vec4 color) { color.rgb = SBGetFloat3(40000u); }
