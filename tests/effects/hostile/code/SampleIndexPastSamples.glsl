// Green where every sample past the device's last interpolates as the last, computed or constant.
#ifdef VERTEX_SHADER
out vec4 place;

void ClientVertex(inout VertexData vertex) { place = vec4(vertex.position, 1.0) * 0.5 + 0.5; }
#else
in vec4 place;

void ClientColor(SurfaceData surface, inout vec4 color) {
  const int kLast = 3;
  vec4 last = interpolateAtSample(place, kLast);
  vec4 far = interpolateAtSample(place, 100000 + int(gl_FragCoord.x) * 4099);
  vec4 farthest = interpolateAtSample(place, -1);
  color = far == last && farthest == last ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
