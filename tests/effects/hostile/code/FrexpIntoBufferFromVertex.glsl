void ClientVertex(inout VertexData vertex) {
  vertex.position.x = frexp(vertex.position.x, sink.exponents[gl_VertexIndex]) * 2.0;
}
