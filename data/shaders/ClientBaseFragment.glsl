void main() {
  bool isPerspective = Camera.ProjMatrix[3][3] == 0.0;
  vec3 toViewer = isPerspective ? Camera.EyeWorldPos - BasePosition : Camera.ViewInverseMatrix[2].xyz;
  SurfaceData surface = BaseMakeSurface(BasePosition, BaseNormal, toViewer, BaseTexCoord, BaseColor);
#ifdef NeedTangentSpace
  surface.tangent = BaseTangent;
  surface.binormal = BaseBinormal;
#endif
  BaseOutput = BaseShade(surface);
}
