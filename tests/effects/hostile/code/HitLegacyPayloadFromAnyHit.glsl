// The payload is the ray's: a colour written here reaches the closest-hit stage of a material nearer.
void ClientColor(SurfaceData surface, inout vec4 color) {
#ifdef ANY_HIT_SHADER
  BaseOutput = vec4(0.0, 0.0, 1.0, 1.0);
#endif
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
