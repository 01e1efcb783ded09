void ClientSurface(inout SurfaceData surface) {
  ModelSurface(surface);
  vec4 seen = vec4(0.0);
  for (int row = 0; row < 64; row += 97) seen += abs(Huge.rows[row]);
  surface.emission = seen.rgb;
}
