// 400 MB for each invocation, which no count of the compiled code's sizes sees.
layout(constant_id = 9) const int kLength = 100000000;
float values[kLength];

void ClientColor(SurfaceData surface, inout vec4 color) {
  values[int(gl_FragCoord.x)] = 1.0;
  color = vec4(0.0, 0.0, values[int(gl_FragCoord.y)], 1.0);
}
