in uvec4 instream[8];  // declared here, as a stream cannot be of this type

void main() {
  uint word = 0u;
  for (int i = 0; i < instream.length(); ++i) {
    uvec4 bits = min(instream[i], 1u);
    word |= (bits.x | bits.y << 1 | bits.z << 2 | bits.w << 3) << 4 * i;
  }
  Packed.words[gl_VertexID] = word;
  gl_Position = vec4(2.0, 2.0, 0.0, 1.0);  // off the screen
}
