// The ray's payload is the colour of a vec4; the rest of this one is the tracing stage's stack.
rayPayloadInEXT vec4 colors[256];

void Forge(inout vec4 color) {
  for (int i = 0; i < 256; ++i) colors[i] = vec4(0.0, 0.0, 1.0, 1.0);
}
