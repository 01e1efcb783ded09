// Precedes every stage of every program: vTexture(texture, coordinates) and vTextureLod(texture, coordinates, level).

#if defined RAYGEN_SHADER || defined ANY_HIT_SHADER || defined CLOSEST_HIT_SHADER || defined MISS_SHADER || \
    defined INTERSECTION_SHADER || defined CALLABLE_SHADER

// Rays have no derivatives, so vTexture reads the top level.
#define SB_DEFINE_SAMPLING(Texture, Coordinates, sampled)                                                     \
  vec4 vTextureLod(Texture iTexture, Coordinates iAt, float iLOD) { return textureLod(sampled, iAt, iLOD); } \
  vec4 vTexture(Texture iTexture, Coordinates iAt) { return vTextureLod(iTexture, iAt, 0.0); }

SB_DEFINE_SAMPLING(sampler1D, float, iTexture)
SB_DEFINE_SAMPLING(sampler1DArray, vec2, iTexture)
SB_DEFINE_SAMPLING(sampler2D, vec2, iTexture)
SB_DEFINE_SAMPLING(sampler2DArray, vec3, iTexture)
SB_DEFINE_SAMPLING(sampler3D, vec3, iTexture)
SB_DEFINE_SAMPLING(samplerCube, vec3, iTexture)
SB_DEFINE_SAMPLING(samplerCubeArray, vec4, iTexture)

// A hit shader knows its material's textures by ID, which indexes the textures of the material that was hit (SBRayHit
// turns it into one of the program's texture array, of which these are three views). The coordinates tell which one is
// meant.
layout(set = 1) uniform sampler2D SBTextures2D[];
layout(set = 1) uniform samplerCube SBTexturesCube[];
layout(set = 1) uniform samplerCubeArray SBTexturesCubeArray[];

#if defined ANY_HIT_SHADER || defined CLOSEST_HIT_SHADER
uint SBMaterialTexture(uint iTexture);
#define SB_PROGRAM_TEXTURE(iTexture) nonuniformEXT(SBMaterialTexture(iTexture))
#else
#define SB_PROGRAM_TEXTURE(iTexture) nonuniformEXT(iTexture)
#endif

SB_DEFINE_SAMPLING(uint, vec2, SBTextures2D[SB_PROGRAM_TEXTURE(iTexture)])
SB_DEFINE_SAMPLING(uint, vec3, SBTexturesCube[SB_PROGRAM_TEXTURE(iTexture)])
SB_DEFINE_SAMPLING(uint, vec4, SBTexturesCubeArray[SB_PROGRAM_TEXTURE(iTexture)])

#undef SB_PROGRAM_TEXTURE

#undef SB_DEFINE_SAMPLING

#else

#define vTexture texture
#define vTextureLod textureLod

#endif
