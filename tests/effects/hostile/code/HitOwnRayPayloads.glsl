// Payloads of rays that it may not trace: memory that the driver keeps for every invocation, which no count of a
// stage's own variables saw.
rayPayloadEXT vec4 spareA[1000];
rayPayloadEXT vec4 spareB[1000];
rayPayloadEXT vec4 spareC[1000];
rayPayloadEXT vec4 spareD[1000];
void Forge(inout vec4 color) {
  int at = int(gl_LaunchIDEXT.x);
  spareA[at] = color; spareB[at] = color; spareC[at] = color; spareD[at] = color;
  color = spareA[at] + spareB[at] + spareC[at] + spareD[at];
}
