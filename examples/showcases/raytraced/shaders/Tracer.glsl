const int kSamples = 4;
const vec2 kSamplePositions[kSamples] = vec2[](vec2(0.375, 0.125), vec2(0.875, 0.375), vec2(0.125, 0.625), vec2(0.625, 0.875));
const int kBounces = 3;
const float kFar = 1e9;

// Follows a ray into `Hit`, and says whether it met anything.
bool Trace(vec3 origin, vec3 direction, float reach, uint flags) {
  Hit.distance = 0.0;
  traceRayEXT(Scene, flags | gl_RayFlagsOpaqueEXT, 0xFF, 0, 0, 0, origin, 0.0, direction, reach, 0);
  return Hit.distance >= 0.0;
}

vec3 UnshadowedSunLight(SurfacePoint s, vec3 origin) {
  vec3 light = vec3(0.0);
  for (int sun = 0; sun < Lights.SunDirection.length(); ++sun) {
    vec3 direct = SunLight(s, sun);
    uint anyHitWillDo = gl_RayFlagsTerminateOnFirstHitEXT | gl_RayFlagsSkipClosestHitShaderEXT;
    if (direct != vec3(0.0) && !Trace(origin, Lights.SunDirection[sun].xyz, kFar, anyHitWillDo)) light += direct;
  }
  return light;
}

vec3 Shade(SBRay ray) {
  vec3 light = vec3(0.0);
  vec3 weight = vec3(1.0);
  vec3 beyond = vec3(0.0);  // what the ray shows if it meets nothing
  for (int bounce = 0; bounce < kBounces && Trace(ray.origin, ray.direction, ray.reach, 0u); ++bounce) {
    vec3 position = ray.origin + Hit.distance * ray.direction;
    SurfacePoint s = MakeSurfacePoint(position, Hit.normal, position - ray.direction, Hit.color, Hit.roughness, Hit.metalness);
    // Further rays start just off the face, by more than the rounding of the way here.
    float clearance = 1e-4 * (Hit.distance + length(position));
    vec3 origin = position + clearance * faceforward(Hit.faceNormal, ray.direction, Hit.faceNormal);

    // The smoother the surface, the more of its reflection is traced; the rest is the blurred surroundings.
    vec3 mirrored = reflect(ray.direction, s.normal);
    vec3 reflectance = Reflectance(s, dot(s.normal, s.toViewer));
    float sharpness = 1.0 - smoothstep(0.3, 0.9, s.roughness);
    beyond = Surroundings(mirrored, s.roughness);
    weight *= StageLight(position);
    light += weight * (DiffuseAmbient(s) + (1.0 - sharpness) * reflectance * beyond + UnshadowedSunLight(s, origin));

    weight *= sharpness * reflectance;
    if (max(weight.r, max(weight.g, weight.b)) < 0.01) break;
    ray = SBRay(origin, mirrored, kFar);
  }
  return light + weight * beyond;
}

void main() {
  vec4 color = vec4(0.0);
  for (int i = 0; i < kSamples; ++i) color += Present(Shade(SBCameraRay(kSamplePositions[i])));
  imageStore(Output, ivec2(gl_LaunchIDEXT.xy), color / float(kSamples));
}
