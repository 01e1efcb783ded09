void Forge(inout vec4 color) {
  uint index = 4096u + gl_LaunchIDEXT.x * 7919u + gl_LaunchIDEXT.y * 104729u;
  color = vec4(1.0, 0.0, 1.0, 1.0) + textureLod(SBTexturesCubeArray[index], vec4(1.0, 0.0, 0.0, 0.0), 0.0);
}
