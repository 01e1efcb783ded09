// What a client effect's shaders see, in every stage. Each entry point is optional: the base effect calls it when its
// option is defined, which the reader of a version 1 effect does on finding the function in a source.

// A vertex, in the space of its node.
struct VertexData {
  vec3 position;
  vec3 normal;
  vec2 texCoord;
  vec4 color;
};

// A point being shaded, in world space and linear light.
struct SurfaceData {
  vec3 position;
  vec3 normal;  // unit length and facing the viewer; zero where the mesh has none, which leaves the point unlit
  vec3 toViewer;
  vec2 texCoord;
  vec4 color;
  vec3 emission;
  float roughness;
  float metalness;
#ifdef NeedTangentSpace
  vec3 tangent;
  vec3 binormal;
#endif
#ifdef PQOVA_ENABLE_IBL_CONTROL
  vec3 ambientTint;  // scales the light of the surroundings
#endif
#ifdef PQOVA_ENABLE_BRDF_CONTROL
  vec3 specularTint;  // scales highlights
#endif
#ifdef PQOVA_ENABLE_CUSTOM_BRDF_LAYER
  float clearCoat;  // the strength of a glossy layer over the surface
#endif
};

void ClientVertex(inout VertexData vertex);
// Moves the corners of a triangle, in clip space. Its source must be listed for the geometry stage.
void ClientGeometry(inout vec4 corners[3]);
// Changes the surface before it is lit.
void ClientSurface(inout SurfaceData surface);
// What the surface reflects of one light, of whose colour a matte white surface facing it reflects all.
vec3 ClientLight(SurfaceData surface, vec3 toLight, vec3 lightColor);
// What the surface reflects of its surroundings.
vec3 ClientAmbient(SurfaceData surface);
// Changes the lit colour.
void ClientColor(SurfaceData surface, inout vec4 color);

// The light that arrives from a direction: a sky above dark ground, which is blurred for a rough surface.
vec3 BaseSurroundings(vec3 direction, float roughness) {
#ifdef PQOVA_ENABLE_IBL_MIRROR_MAP
  return vTextureLod(MirrorMap, direction, roughness * 8.0).rgb;
#else
  float blur = mix(0.05, 1.0, roughness);
  return vec3(mix(0.05, 0.35, smoothstep(-blur, blur, direction.y)));
#endif
}

vec3 BaseMatteLight(SurfaceData surface, vec3 toLight, vec3 lightColor) {
  return surface.color.rgb * lightColor * max(dot(surface.normal, toLight), 0.0);
}

vec3 BaseSpecularTint(SurfaceData surface) {
#ifdef PQOVA_ENABLE_BRDF_CONTROL
  return surface.specularTint;
#else
  return vec3(1.0);
#endif
}
