layout(invocations = 200) in;

void ClientGeometry(inout vec4 corners[3]) {
  for (int i = 0; i < 3; ++i) corners[i].x += float(gl_InvocationID);
}
