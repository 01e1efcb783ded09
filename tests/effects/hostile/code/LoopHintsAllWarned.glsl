#extension all : warn

void ClientVertex(inout VertexData vertex) {
  int trips = 4096;
  float lift = 0.0;
  [[unroll]] for (int i = 0; i < trips; ++i) lift = lift * 0.5 + 0.25;
  vertex.position.z += lift;
}
