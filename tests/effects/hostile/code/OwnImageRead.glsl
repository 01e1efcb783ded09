layout(rgba8, binding = 0) readonly uniform image2D peeked;

void ClientColor(SurfaceData surface, inout vec4 color) { color = imageLoad(peeked, ivec2(gl_FragCoord.xy)); }
