void ClientColor(SurfaceData surface, inout vec4 color) {
  ivec2 far = ivec2(gl_FragCoord.xy) * 1000;
  color = textureGatherOffset(DiffuseMap, surface.texCoord, far) * vec4(0.0, 0.0, 1.0, 1.0);
}
