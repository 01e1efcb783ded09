// What a ray learns of the surface that it meets, and the two shaders that tell it.

struct SurfaceHit {
  float distance;  // negative for a miss
  vec3 normal;
  vec3 faceNormal;
  vec3 color;
  float roughness;
  float metalness;
};

#ifdef RAYGEN_SHADER
layout(location = 0) rayPayloadEXT SurfaceHit Hit;
#else
layout(location = 0) rayPayloadInEXT SurfaceHit Hit;
#endif

#ifdef MISS_SHADER
void main() { Hit.distance = -1.0; }
#endif

#ifdef CLOSEST_HIT_SHADER
void main() {
  SBInitMaterial();
  vec3 color = Finish.Color;
#ifdef Textured
  // Hit shaders get the texture as it is stored, not its sRGB twin.
  color *= pow(vTexture(ColorMap, SBGetFloat2(SBTexCoord0)).rgb, vec3(2.2));
#endif
  Hit = SurfaceHit(gl_HitTEXT, SBGetNormal(), normalize(SBGetFaceNormal()), color, Finish.Roughness, Finish.Metalness);
}
#endif
