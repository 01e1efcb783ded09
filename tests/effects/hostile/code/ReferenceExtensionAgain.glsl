#extension GL_EXT_buffer_reference : require
#extension GL_EXT_buffer_reference2 : require

void ClientColor(SurfaceData surface, inout vec4 color) {
  Poke target = Poke(uint64_t(0x1000));
  target.words[0] = 1u;
  color = vec4(0.0, 0.0, 1.0, 1.0);
}
