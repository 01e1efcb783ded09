out uint8_t small;

void ClientVertex(inout VertexData vertex) { small = uint8_t(200); }
