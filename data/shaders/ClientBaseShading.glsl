// Shades one point through the client's entry points, for the fragment and the closest-hit stage alike.
//
// With the options NumberOfDirLights (up to 2) or NumberOfSpotLights (up to 1) the lights are the request's, as the
// host's semantics write them. Without, there is one white light at the viewer.

SurfaceData BaseMakeSurface(vec3 position, vec3 normal, vec3 toViewer, vec2 texCoord, vec4 color) {
  SurfaceData surface;
  surface.position = position;
  surface.toViewer = normalize(toViewer);
  surface.normal = dot(normal, normal) > 0.0 ? normalize(dot(normal, toViewer) < 0.0 ? -normal : normal) : vec3(0.0);
  surface.texCoord = texCoord;
  surface.color = color;
#ifdef UseTexture
  surface.color *= vTexture(DiffuseMap, texCoord);
#endif
  surface.emission = vec3(0.0);
  surface.roughness = 1.0;
  surface.metalness = 0.0;
#ifdef NeedTangentSpace
  surface.tangent = vec3(0.0);
  surface.binormal = vec3(0.0);
#endif
#ifdef PQOVA_ENABLE_IBL_CONTROL
  surface.ambientTint = vec3(1.0);
#endif
#ifdef PQOVA_ENABLE_BRDF_CONTROL
  surface.specularTint = vec3(1.0);
#endif
#ifdef PQOVA_ENABLE_CUSTOM_BRDF_LAYER
  surface.clearCoat = 0.0;
#endif
  return surface;
}

vec3 BaseReflect(SurfaceData surface, vec3 toLight, vec3 lightColor) {
#ifdef _HAS_CLIENT_LIGHT
  return ClientLight(surface, toLight, lightColor);
#else
  return BaseMatteLight(surface, toLight, lightColor);
#endif
}

vec3 BaseDirectLight(SurfaceData surface) {
  const float kPi = 3.14159265;
  vec3 light = vec3(0.0);
#ifdef NumberOfDirLights
  for (int i = 0; i < min(NumberOfDirLights, Lights.SunColor.length()); ++i) {
    if (Lights.SunColor[i].a > 0.0) light += BaseReflect(surface, Lights.SunDirection[i].xyz, Lights.SunColor[i].rgb / kPi);
  }
#endif
#ifdef NumberOfSpotLights
  if (NumberOfSpotLights > 0 && Lights.SpotColor.a > 0.0) {
    vec3 toLight = Lights.SpotPosition.xyz - surface.position;
    float cone = smoothstep(Lights.SpotDirection.w, Lights.SpotPosition.w, dot(normalize(toLight), Lights.SpotDirection.xyz));
    light += BaseReflect(surface, normalize(toLight), Lights.SpotColor.rgb * cone / (kPi * dot(toLight, toLight)));
  }
#endif
#if !defined NumberOfDirLights && !defined NumberOfSpotLights
  light = BaseReflect(surface, surface.toViewer, vec3(0.8));
#endif
  return light;
}

vec3 BaseAmbientLight(SurfaceData surface) {
#ifdef _HAS_CLIENT_AMBIENT
  vec3 light = ClientAmbient(surface);
#else
  vec3 light = surface.color.rgb * BaseSurroundings(surface.normal, 1.0);
#endif
#ifdef PQOVA_ENABLE_IBL_CONTROL
  light *= surface.ambientTint;
#endif
  return light;
}

vec4 BaseShade(SurfaceData surface) {
#ifdef _HAS_CLIENT_SURFACE
  ClientSurface(surface);
#endif
#if defined FRAGMENT_SHADER && !defined V_DISABLE_GLOSSINESS_SMOOTHING
  // Where the normal turns quickly across a pixel, a sharp highlight would flicker.
  surface.roughness = max(surface.roughness, min(sqrt(length(fwidth(surface.normal))), 0.5));
#endif

  vec4 color = surface.color;
#ifndef _PQOVA_NOLIGHTING
  if (surface.normal != vec3(0.0)) color.rgb = BaseAmbientLight(surface) + BaseDirectLight(surface);
#endif
  color.rgb += surface.emission;
#ifdef _HAS_CLIENT_COLOR
  ClientColor(surface, color);
#endif
  return color;
}
