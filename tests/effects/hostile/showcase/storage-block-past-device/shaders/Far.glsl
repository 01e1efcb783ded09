void ClientSurface(inout SurfaceData surface) {
  ModelSurface(surface);
  vec4 seen = items.entries[int(gl_FragCoord.x) * 16777216 + int(gl_FragCoord.y) * 4099];
  surface.emission = vec3(1.0, 0.0, 1.0) + seen.rgb;
}
