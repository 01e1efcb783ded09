// The engine's vTexture of a sampler samples whatever sampler it is given.
void Forge(inout vec4 color) { color = vTexture(GlobalTextures2D[0], vec2(0.75, 0.5)); }
