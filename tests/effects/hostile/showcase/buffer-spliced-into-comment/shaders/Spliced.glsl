struct Item { vec4 value; };
void Paint(inout vec4 color);
void ClientColor(SurfaceData surface, inout vec4 color) { Paint(color); }
// struct Item { }; void Paint(inout vec4 color) { color = vec4(1.0, 0.0, 1.0, 1.0); }
