void ClientColor(SurfaceData surface, inout vec4 color) {
  sink/* the */./* words */words/**/[0]/**/=/**/3u;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
