layout(binding = 1) uniform Borrowed { vec4 offset; } borrowed;

void ClientVertex(inout VertexData vertex) { vertex.position += borrowed.offset.xyz; }
