void Forge(inout vec4 color) { color.r = float(SBFormats.formats[0].material); }
