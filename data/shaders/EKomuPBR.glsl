// The model "EKomuPBR": Lambert's diffuse term under a microfacet highlight, by roughness and metalness.

void EKomuPBRSurface(inout SurfaceData surface) {
  surface.color *= PBR.u_BaseColor;
  surface.roughness = PBR.u_Roughness;
  surface.metalness = PBR.u_Metalness;
}

vec3 EKomuPBRFresnel(vec3 headOn, float cosine, float roughness) {
  return mix(headOn, max(headOn, 1.0 - roughness), pow(clamp(1.0 - cosine, 0.0, 1.0), 5.0));
}

vec3 EKomuPBRHeadOn(SurfaceData surface) { return mix(vec3(0.04), surface.color.rgb, surface.metalness); }

// The microfacet term times pi, with Kelemen's estimate of visibility.
vec3 EKomuPBRHighlight(SurfaceData surface, vec3 toLight, vec3 headOn, float roughness) {
  vec3 halfway = normalize(toLight + surface.toViewer);
  float alignment = max(dot(surface.normal, halfway), 0.0);
  float alpha2 = pow(clamp(roughness, 0.05, 0.99), 4.0);
#ifdef PQOVA_ENABLE_BLINN_PHONG_NDF
  float facets = pow(alignment, 2.0 / alpha2 - 2.0) / alpha2;
#else
  float facets = alpha2 / pow(mix(1.0, alpha2, alignment * alignment), 2.0);
#endif
  float incidence = max(dot(toLight, halfway), 0.1);
  return EKomuPBRFresnel(headOn, incidence, roughness) * facets / (4.0 * incidence * incidence);
}

vec3 EKomuPBRLight(SurfaceData surface, vec3 toLight, vec3 lightColor) {
  float facing = dot(surface.normal, toLight);
  if (facing <= 0.0) return vec3(0.0);
  vec3 highlight = EKomuPBRHighlight(surface, toLight, EKomuPBRHeadOn(surface), surface.roughness);
#ifdef PQOVA_ENABLE_CUSTOM_BRDF_LAYER
  highlight += surface.clearCoat * EKomuPBRHighlight(surface, toLight, vec3(0.04), 0.1);
#endif
  return (surface.color.rgb * (1.0 - surface.metalness) + highlight * BaseSpecularTint(surface)) * lightColor * facing;
}

vec3 EKomuPBRAmbient(SurfaceData surface) {
  vec3 mirrored = BaseSurroundings(reflect(-surface.toViewer, surface.normal), surface.roughness);
  vec3 reflectance = EKomuPBRFresnel(EKomuPBRHeadOn(surface), dot(surface.normal, surface.toViewer), surface.roughness);
  return surface.color.rgb * (1.0 - surface.metalness) * BaseSurroundings(surface.normal, 1.0) +
         mirrored * reflectance * BaseSpecularTint(surface);
}

// These are the entry points, except for those that an inheriting effect implements itself.
#ifndef HAS_CLIENT_SURFACE_EKomuPBR
void ClientSurface(inout SurfaceData surface) { EKomuPBRSurface(surface); }
#endif
#ifndef HAS_CLIENT_LIGHT_EKomuPBR
vec3 ClientLight(SurfaceData surface, vec3 toLight, vec3 lightColor) { return EKomuPBRLight(surface, toLight, lightColor); }
#endif
#ifndef HAS_CLIENT_AMBIENT_EKomuPBR
vec3 ClientAmbient(SurfaceData surface) { return EKomuPBRAmbient(surface); }
#endif

// That effect can still build on them, by names that are the same for every model.
#ifdef PQOVA1Inherit_EKomuPBR
#define ModelSurface EKomuPBRSurface
#define ModelLight EKomuPBRLight
#define ModelAmbient EKomuPBRAmbient
#endif
