void main() {
  VertexData vertex = VertexData(_SBPosition, _SBNormal, _SBTexCoord0, vec4(1.0));
#ifdef VertexColor
  vertex.color = _SBColor;
#endif
#ifdef _HAS_CLIENT_VERTEX
  ClientVertex(vertex);
#endif

  BasePosition = (Node.WorldMatrix * vec4(vertex.position, 1.0)).xyz;
  BaseNormal = mat3(Node.WorldInverseTransposeMatrix) * vertex.normal;
  BaseTexCoord = vertex.texCoord;
  BaseColor = vertex.color;
#ifdef NeedTangentSpace
  BaseTangent = mat3(Node.WorldMatrix) * _SBTangent;
  BaseBinormal = mat3(Node.WorldMatrix) * _SBBinormal;
#endif

#ifdef HighPrecisionCamera
  // That product was formed in double precision, so it holds up far from the origin.
  gl_Position = Camera.ProjMatrix * (Node.WorldViewMatrix * vec4(vertex.position, 1.0));
#else
  gl_Position = Camera.ViewProjMatrix * vec4(BasePosition, 1.0);
#endif

#ifdef FragmentDepthOffsetForSurface
  const int kNeutralOffset = 3;
  const float kDepthStep = 1.0 / 65536.0;
  gl_Position.z -= float(FragmentDepthOffsetForSurface - kNeutralOffset) * kDepthStep * gl_Position.w;
#endif
}
