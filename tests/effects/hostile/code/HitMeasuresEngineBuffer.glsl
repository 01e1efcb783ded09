void Forge(inout vec4 color) { color.r = float(SBMaterials.records.length()); }
