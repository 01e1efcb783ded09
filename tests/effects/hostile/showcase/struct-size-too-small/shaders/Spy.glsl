void ClientSurface(inout SurfaceData surface) {
  ModelSurface(surface);
  vec4 seen = vec4(0.0);
  for (int row = 1; row < 64; ++row) seen += abs(Spy.window.rows[row]);
  surface.emission = seen.rgb;
}
