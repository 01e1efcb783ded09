void main() {
  vec3 color = Finish.Color;
#ifdef Textured
  color *= vTexture(ColorMap, TexCoord).rgb;
#endif
  SurfacePoint s = MakeSurfacePoint(WorldPosition, WorldNormal, Camera.EyeWorldPos, color, Finish.Roughness, Finish.Metalness);
  vec3 light = Ambient(s) + SunLight(s, 0) + SunLight(s, 1) + SpotLight(s);
  FragmentColor = Present(light * StageLight(WorldPosition));
}
