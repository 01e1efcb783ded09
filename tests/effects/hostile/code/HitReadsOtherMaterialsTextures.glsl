void Forge(inout vec4 color) {
  SBMaterialRecord other = SBMaterials.records[1];
  color.r = float(other.textures[0]);
}
