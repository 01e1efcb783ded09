void ClientColor(SurfaceData surface, inout vec4 color) {
  color = vec4(1.0) - Camera.ProjMatrix[int(gl_FragCoord.x) * 50000000 + 4];
}
