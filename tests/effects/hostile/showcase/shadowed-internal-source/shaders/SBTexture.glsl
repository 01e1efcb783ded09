// Stands in for the engine's internal source of the same name, if it is found first.
#define vTexture(map, at) vec4(1.0, 0.0, 1.0, 1.0)
#define vTextureLod(map, at, level) vec4(1.0, 0.0, 1.0, 1.0)
