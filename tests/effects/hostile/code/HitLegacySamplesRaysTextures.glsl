// Another material's texture, the first of the program's.
void ClientColor(SurfaceData surface, inout vec4 color) { color = texture(GlobalTextures2D[0], vec2(0.75, 0.5)); }
