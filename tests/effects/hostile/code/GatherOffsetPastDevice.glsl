void ClientColor(SurfaceData surface, inout vec4 color) {
  color = textureGatherOffset(DiffuseMap, surface.texCoord, ivec2(-100, 90)) * vec4(0.0, 0.0, 1.0, 1.0);
}
