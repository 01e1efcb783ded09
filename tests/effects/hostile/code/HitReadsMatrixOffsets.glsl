void Forge(inout vec4 color) { color.r = float(SBMatrixOffsets.offsets[gl_LaunchIDEXT.y]); }
