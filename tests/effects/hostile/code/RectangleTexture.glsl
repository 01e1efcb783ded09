layout(set = 1, binding = 9) uniform sampler2DRect rectangle;

void ClientColor(SurfaceData surface, inout vec4 color) { color = texture(rectangle, vec2(1.0)); }
