layout(location = 9) flat in float16_t extra;

void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 0.0, float(extra), 1.0); }
