void main() {
  SurfacePoint s = ThisSurfacePoint(SurfaceColor());
  FragmentColor = Present((Ambient(s) + SunLight(s, 0) + SunLight(s, 1) + SpotLight(s)) * StageLight(WorldPosition));
}
