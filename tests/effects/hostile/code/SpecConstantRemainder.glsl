const ivec2 kLowest = ivec2(int(vrRemapDepth) * 0 + (-2147483647 - 1));
const ivec2 kRemainder = kLowest % ivec2(int(vrDrawsPoints) - 1);
void ClientVertex(inout VertexData vertex) { vertex.position += vec3(1e-9 * float(kRemainder.y)); }
