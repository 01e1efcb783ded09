// An inout argument is copied back into the ray's payload when the call returns.
void Paint(inout vec4 target) { target = vec4(0.0, 0.0, 1.0, 1.0); }

void ClientColor(SurfaceData surface, inout vec4 color) {
#ifdef ANY_HIT_SHADER
  Paint(BaseOutput);
#endif
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
