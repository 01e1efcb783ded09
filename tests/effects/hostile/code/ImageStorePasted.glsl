#define JOIN(a, b) a##b
#define PUT JOIN(image, Store)

void ClientColor(SurfaceData surface, inout vec4 color) {
  PUT(canvas, ivec2(gl_FragCoord.xy), vec4(1.0));
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
