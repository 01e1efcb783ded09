void ClientGeometry(inout vec4 corners[3]) {
  gl_ClipDistance[7] = 1.0;
  gl_CullDistance[7] = 1.0;
  corners[0].z += gl_in[1].gl_ClipDistance[0];
}
