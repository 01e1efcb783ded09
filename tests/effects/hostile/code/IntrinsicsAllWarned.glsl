#extension all : warn

// OpFAdd, by its number; any other instruction would be as easy to name.
spirv_instruction(id = 129) float NamedAddition(float a, float b);

void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 0.0, NamedAddition(0.5, 0.5), 1.0); }
