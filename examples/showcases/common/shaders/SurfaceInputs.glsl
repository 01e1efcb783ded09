// What the material and the vertex stage say about this fragment.

vec3 SurfaceColor() {
#ifdef Textured
  return Finish.Color * vTexture(ColorMap, TexCoord).rgb;
#else
  return Finish.Color;
#endif
}

SurfacePoint ThisSurfacePoint(vec3 color) {
  return MakeSurfacePoint(WorldPosition, WorldNormal, Camera.EyeWorldPos, color, Finish.Roughness, Finish.Metalness);
}
