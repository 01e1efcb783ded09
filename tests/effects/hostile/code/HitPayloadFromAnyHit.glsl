// The payload is the ray's, which the closest-hit stage of a material nearer reads as it comes in.
void ClientColor(SurfaceData surface, inout vec4 color) {
#ifdef ANY_HIT_SHADER
  color = modf(vec4(0.5, 0.5, 1.5, 1.5), BaseOutput);
#endif
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
