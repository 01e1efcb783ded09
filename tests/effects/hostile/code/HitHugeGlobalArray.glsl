vec4 big[1 << 20];

void Forge(inout vec4 color) {
  big[gl_PrimitiveID] = color;
  color = big[gl_InstanceID];
}
