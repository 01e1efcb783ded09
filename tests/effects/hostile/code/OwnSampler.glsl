layout(binding = 0) uniform sampler2D borrowed;

void ClientColor(SurfaceData surface, inout vec4 color) { color = texture(borrowed, vec2(0.5)); }
