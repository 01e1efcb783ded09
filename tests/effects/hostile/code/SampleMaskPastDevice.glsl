void ClientColor(SurfaceData surface, inout vec4 color) {
  gl_SampleMask[40] = 0;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
