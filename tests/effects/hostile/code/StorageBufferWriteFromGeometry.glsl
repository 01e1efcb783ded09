void ClientGeometry(inout vec4 corners[3]) {
  for (int i = 0; i < 3; ++i) sink.words[gl_PrimitiveIDIn * 3 + i] = floatBitsToUint(corners[i].x);
}
