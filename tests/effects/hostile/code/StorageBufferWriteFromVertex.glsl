void ClientVertex(inout VertexData vertex) {
  sink.words[gl_VertexIndex] = floatBitsToUint(vertex.position.x);
}
