void Forge(inout vec4 color) { color = vec4(1.0, 0.0, 1.0, 1.0) + textureLod(SBTextures2D[100000], vec2(0.5), 0.0); }
