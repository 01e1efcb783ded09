layout(stream = 1) out vec4 elsewhere;

void ClientGeometry(inout vec4 corners[3]) {
  elsewhere = corners[0];
  EmitStreamVertex(1);
}
