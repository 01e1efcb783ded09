void main() {
  WorldPosition = (Node.WorldMatrix * vec4(_SBPosition, 1.0)).xyz;
  WorldNormal = mat3(Node.WorldInverseTransposeMatrix) * _SBNormal;
  TexCoord = _SBTexCoord0;
  gl_Position = Camera.ViewProjMatrix * vec4(WorldPosition, 1.0);
}
