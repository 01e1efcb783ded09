void Forge(inout vec4 color) {
  vec4 read = textureLod(SBTexturesCube[floatBitsToUint(BaseOutput.x)], vec3(1.0, 0.0, 0.0), 0.0);
  color = vec4(1.0, 0.0, 1.0, 1.0) + read;
}
