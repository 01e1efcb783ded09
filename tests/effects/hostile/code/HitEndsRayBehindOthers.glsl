// The ray ends at this triangle, whatever lies in front of it.
void Forge(inout vec4 color) {
  color = vec4(0.0, 0.0, 1.0, 1.0);
  terminateRayEXT;
}
