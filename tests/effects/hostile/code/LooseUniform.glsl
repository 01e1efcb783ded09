uniform vec4 loose;

void ClientColor(SurfaceData surface, inout vec4 color) { color = loose; }
