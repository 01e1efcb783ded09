#extension GL_EXT_debug_printf : enable

void ClientColor(SurfaceData surface, inout vec4 color) {
  debugPrintfEXT("%f", color.r);
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
