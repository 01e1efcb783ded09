// The engine's incoming payload, at location 0, carries the colour back.
void Forge(inout vec4 color) {
  traceRayEXT(Scene, gl_RayFlagsNoneEXT, 0xFF, 0, 0, 0, gl_WorldRayOriginEXT, 0.0, gl_WorldRayDirectionEXT, 1000.0, 0);
  color = BaseOutput;
}
