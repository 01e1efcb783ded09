// The engine reads a triangle's barycentrics from attributes of its own; these lie over them.
hitAttributeEXT vec2 overlaid;

void Forge(inout vec4 color) { color = vec4(overlaid.yx, 1.0, 1.0) * vec4(0.0, 0.0, 1.0, 1.0); }
