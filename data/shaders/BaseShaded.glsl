// The model "Basic": a matte colour with a Blinn-Phong highlight.

void BaseShadedSurface(inout SurfaceData surface) { surface.color *= Basic.u_DiffuseColor; }

vec3 BaseShadedLight(SurfaceData surface, vec3 toLight, vec3 lightColor) {
  if (dot(surface.normal, toLight) <= 0.0) return vec3(0.0);
  float highlight = pow(max(dot(surface.normal, normalize(toLight + surface.toViewer)), 0.0), Basic.u_Shininess);
  return BaseMatteLight(surface, toLight, lightColor) + Basic.u_SpecularColor * BaseSpecularTint(surface) * lightColor * highlight;
}

// These are the entry points, except for those that an inheriting effect implements itself.
#ifndef HAS_CLIENT_SURFACE_BaseShaded
void ClientSurface(inout SurfaceData surface) { BaseShadedSurface(surface); }
#endif
#ifndef HAS_CLIENT_LIGHT_BaseShaded
vec3 ClientLight(SurfaceData surface, vec3 toLight, vec3 lightColor) { return BaseShadedLight(surface, toLight, lightColor); }
#endif

// That effect can still build on them, by names that are the same for every model.
#ifdef PQOVA1Inherit_BaseShaded
#define ModelSurface BaseShadedSurface
#define ModelLight BaseShadedLight
#endif
