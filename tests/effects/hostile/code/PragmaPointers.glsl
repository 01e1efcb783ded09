#pragma use_variable_pointers

void ClientColor(SurfaceData surface, inout vec4 color) {
  color = vec4(0.0, 0.0, float(sink.words[0]), 1.0);
}
