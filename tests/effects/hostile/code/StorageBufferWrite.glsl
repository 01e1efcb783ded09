void ClientColor(SurfaceData surface, inout vec4 color) {
  sink.words[int(gl_FragCoord.x)] = 1u;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
