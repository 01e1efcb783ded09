const int kLowest = int(vrRemapDepth) * 0 + (-2147483647 - 1);
const int kQuotient = kLowest / (int(vrDrawsPoints) * 0 - 1);
void ClientVertex(inout VertexData vertex) { vertex.position += vec3(1e-9 * float(kQuotient)); }
