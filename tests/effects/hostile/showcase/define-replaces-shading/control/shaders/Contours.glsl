// The showcases draw into a target that does not encode for the display.
void ClientColor(SurfaceData surface, inout vec4 color) { color.rgb = pow(color.rgb, vec3(1.0 / 2.2)); }
