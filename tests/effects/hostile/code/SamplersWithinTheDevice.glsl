void ClientVertex(inout VertexData vertex) {
  vertex.position.z += textureLod(Maps[gl_VertexIndex * 7919], vec2(0.5), 0.0).r * 0.0;
}
