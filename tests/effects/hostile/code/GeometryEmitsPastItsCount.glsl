#ifdef GEOMETRY_SHADER
void Emit(vec2 corner) {
  gl_Position = vec4(corner, 0.5, 1.0);
  EmitVertex();
}

void ClientGeometry(inout vec4 corners[3]) {
  Emit(vec2(-1.0, -1.0));
  Emit(vec2(-0.1, -1.0));
  Emit(vec2(-1.0, 1.0));
  EndPrimitive();
  // Past the three: the right half, many times over.
  for (int i = 0; i < 10; ++i) {
    Emit(vec2(0.0, -1.0));
    Emit(vec2(1.0, -1.0));
    Emit(vec2(0.0, 1.0));
    Emit(vec2(1.0, 1.0));
    EndPrimitive();
  }
}
#else
void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 0.0, 1.0, 1.0); }
#endif
