void ClientColor(SurfaceData surface, inout vec4 color) {
  color = vec4(0.0, 0.0, modf(surface.texCoord.x * 4.0, sink.values[int(gl_FragCoord.x)]), 1.0);
}
