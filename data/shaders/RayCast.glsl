// The effect "RayCast". A hit shader answers with a colour, in a payload of one vec4 at location 0.

#ifdef RAYGEN_SHADER

layout(location = 0) rayPayloadEXT vec4 Color;

void main() {
  SBRay ray = SBCameraRay(vec2(0.5));
  Color = vec4(1.0);  // stays where the surface has no hit shader
  traceRayEXT(Scene, gl_RayFlagsNoneEXT, 0xFF, 0, 0, 0, ray.origin, 0.0, ray.direction, ray.reach, 0);
  imageStore(Output, ivec2(gl_LaunchIDEXT.xy), Color);
}

#else

layout(location = 0) rayPayloadInEXT vec4 Color;

void main() { Color = vec4(0.0, 0.0, 0.0, 1.0); }

#endif
