void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 0.0, 1.0, 1.0); }
