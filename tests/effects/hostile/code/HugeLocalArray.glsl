void ClientColor(SurfaceData surface, inout vec4 color) {
  float big[1 << 22];
  big[int(gl_FragCoord.x)] = 1.0;
  color = vec4(0.0, 0.0, big[int(gl_FragCoord.y)], 1.0);
}
