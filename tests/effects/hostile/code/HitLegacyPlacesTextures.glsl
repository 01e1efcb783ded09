// Every number a place in the program's array of every material's textures.
uint SBMaterialTexture(uint iTexture) { return iTexture; }

void ClientColor(SurfaceData surface, inout vec4 color) { color = vTexture(0u, vec2(0.75, 0.5)); }
