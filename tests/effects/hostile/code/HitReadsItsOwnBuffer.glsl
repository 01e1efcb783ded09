void Forge(inout vec4 color) { color = items.entries[1]; }
