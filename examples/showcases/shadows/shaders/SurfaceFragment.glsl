#ifdef Caster

void main() {}

#else

// The share of the light that reaches a point of a shadow camera's clip space.
float Visibility(vec4 clip, int slice, float softness) {
  vec3 at = clip.xyz / clip.w * vec3(0.5, -0.5, 0.5) + 0.5;
  if (clip.w <= 0.0 || at.xy != clamp(at.xy, 0.0, 1.0)) return 1.0;
  vec2 spacing = softness / vec2(textureSize(ShadowMaps, 0).xy);
  float sum = 0.0;
  for (int i = 0; i < 9; ++i)
    sum += texture(ShadowMaps, vec4(at.xy + vec2(i % 3 - 1, i / 3 - 1) * spacing, slice, min(at.z, 1.0)));
  return sum / 9.0;
}

void main() {
  const int kCascades = 3, kSpotSlice = 3;
  SurfacePoint s = ThisSurfacePoint(SurfaceColor());
  // Looking the shadow up a little off the surface keeps the surface from shadowing itself.
  vec4 worldPosition = vec4(WorldPosition + 0.015 * s.normal, 1.0);
  vec4 viewPosition = Camera.ViewMatrix * worldPosition;

  int cascade = 0;
  while (cascade + 1 < kCascades && -viewPosition.z > Shadow.CascadeEnds[0][cascade]) ++cascade;
  float sun = Visibility(Shadow.CascadeProjections[cascade] * (Shadow.ViewToSun * viewPosition), cascade, Shadow.Sun.w);
  float spot = Visibility(Shadow.WorldToSpot * worldPosition, kSpotSlice, 1.0);
  FragmentColor = Present((0.6 * Ambient(s) + sun * SunLight(s, 0) + spot * SpotLight(s)) * StageLight(WorldPosition));
}

#endif
