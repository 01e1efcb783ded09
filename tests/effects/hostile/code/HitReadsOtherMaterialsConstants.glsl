void Forge(inout vec4 color) {
  uint other = (gl_LaunchIDEXT.x * 7u) % uint(SBMaterials.records.length());
  color.r = float(SBMaterials.records[other].constants[0]);
}
