// The engine's incoming payload, BaseOutput, carries the colour back; this one lies over it.
rayPayloadInEXT vec4 overlaid;

void Forge(inout vec4 color) {
  overlaid = vec4(0.0, 0.0, 1.0, 1.0);
  color = overlaid;
}
