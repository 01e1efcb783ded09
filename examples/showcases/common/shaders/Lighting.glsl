// The showcases' lighting model. Everything is in world space and linear light.

struct SurfacePoint {
  vec3 position;
  vec3 normal;  // facing the viewer
  vec3 toViewer;
  vec3 color;
  float roughness;
  float metalness;
};

SurfacePoint MakeSurfacePoint(vec3 position, vec3 normal, vec3 eye, vec3 color, float roughness, float metalness) {
  vec3 toViewer = normalize(eye - position);
  normal = dot(normal, normal) > 1e-12 ? normalize(normal) : toViewer;
  return SurfacePoint(position, dot(normal, toViewer) < 0.0 ? -normal : normal, toViewer, color, roughness, metalness);
}

vec3 Reflectance(SurfacePoint s, float cosine) {
  vec3 headOn = mix(vec3(0.04), s.color, s.metalness);
  return mix(headOn, max(headOn, 1.0 - s.roughness), pow(clamp(1.0 - cosine, 0.0, 1.0), 5.0));
}

// A studio: a dark floor, a bright ceiling and two softboxes, which rough surfaces blur.
vec3 Surroundings(vec3 direction, float roughness) {
  float blur = 0.04 + roughness * roughness * 1.5;
  vec3 light = mix(vec3(0.035, 0.037, 0.045), vec3(0.26, 0.29, 0.34), smoothstep(-0.15 - blur, 0.5 + blur, direction.y));
  float softboxes = smoothstep(0.88 - blur, 0.92 + blur, dot(direction, normalize(vec3(-0.75, 0.55, -0.45)))) +
                    smoothstep(0.80 - blur, 0.90 + blur, dot(direction, normalize(vec3(0.9, -0.1, 0.3)))) * 0.5;
  return light + softboxes * (1.0 - roughness) * vec3(1.0, 0.97, 0.92);
}

vec3 DiffuseAmbient(SurfacePoint s) { return s.color * (1.0 - s.metalness) * Surroundings(s.normal, 1.0); }

vec3 Ambient(SurfacePoint s) {
  vec3 mirrored = Surroundings(reflect(-s.toViewer, s.normal), s.roughness);
  return DiffuseAmbient(s) + Reflectance(s, dot(s.normal, s.toViewer)) * mirrored;
}

// Lambert's diffuse term and a GGX highlight.
vec3 Direct(SurfacePoint s, vec3 toLight, vec3 radiance) {
  float facing = dot(s.normal, toLight);
  if (facing <= 0.0) return vec3(0.0);
  vec3 halfway = normalize(toLight + s.toViewer);
  float alpha2 = pow(s.roughness, 4.0);
  float falloff = mix(1.0, alpha2, pow(max(dot(s.normal, halfway), 0.0), 2.0));
  float towardsLight = max(dot(toLight, halfway), 0.3);
  vec3 highlight = Reflectance(s, towardsLight) * alpha2 / (4.0 * falloff * falloff * towardsLight * towardsLight);
  return (s.color * (1.0 - 0.85 * s.metalness) + highlight) * radiance * facing / 3.14159265;
}

vec3 SunLight(SurfacePoint s, int sun) { return Direct(s, Lights.SunDirection[sun].xyz, Lights.SunColor[sun].rgb); }

vec3 SpotLight(SurfacePoint s) {
  if (Lights.SpotColor.a == 0.0) return vec3(0.0);
  vec3 toLight = Lights.SpotPosition.xyz - s.position;
  float cone = smoothstep(Lights.SpotDirection.w, Lights.SpotPosition.w, dot(normalize(toLight), Lights.SpotDirection.xyz));
  return Direct(s, normalize(toLight), Lights.SpotColor.rgb * cone / dot(toLight, toLight));
}

// A pool of light around the subject, so that the floor has no visible end.
float StageLight(vec3 position) { return exp(-0.012 * dot(position.xz, position.xz)); }

// What to write into the pass's target.
vec4 Present(vec3 light) {
#ifdef LinearOutput
  return vec4(light, 1.0);
#else
  vec3 toned = light * (2.51 * light + 0.03) / (light * (2.43 * light + 0.59) + 0.14);
  return vec4(pow(clamp(toned, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
#endif
}
