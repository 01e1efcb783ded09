layout(input_attachment_index = 0, set = 0, binding = 9) uniform subpassInput previous;

void ClientColor(SurfaceData surface, inout vec4 color) { color = subpassLoad(previous); }
