void ClientColor(SurfaceData surface, inout vec4 color) {
  color = vec4(1.0, 0.0, 1.0, 1.0) + items.entries[int(gl_FragCoord.x) * 16777216];
}
