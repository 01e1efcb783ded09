// How large another material's texture is tells what it is.
void Forge(inout vec4 color) { color = vec4(vec2(textureSize(GlobalTextures2D[0], 0)) / 8.0, 0.0, 1.0); }
