#ifdef Section

// The records are laid out in docs/pass-systems.md. The host's one curve never doubles back, so it is one piece.
bool IsCutAway(vec3 viewPosition) {
  const int kDirection = 1, kOrigin = 2, kPiece = 4, kSegmentEnds = 5;
  float along = dot(Curves.records[kDirection].xyz, viewPosition - Curves.records[kOrigin].xyz);
  int segmentCount = int(Curves.records[kPiece].x), firstPlane = int(Curves.records[kPiece].y);
  int segment = 0;
  while (segment + 1 < segmentCount && along > Curves.records[kSegmentEnds + segment / 4][segment % 4]) ++segment;
  return dot(Curves.records[firstPlane + segment], vec4(viewPosition, 1.0)) < 0.0;
}

#endif

void main() {
  vec3 color = SurfaceColor();
#ifdef Section
  if (IsCutAway((Camera.ViewMatrix * vec4(WorldPosition, 1.0)).xyz)) discard;
  // Through the cut a solid shows its inside, which is hatched as a drawing's section is, and wins over what it touches.
  gl_FragDepth = gl_FragCoord.z - (gl_FrontFacing ? 0.0 : 2e-4);
  if (!gl_FrontFacing) {
    float hatch = smoothstep(0.1, 0.3, abs(fract((gl_FragCoord.x + gl_FragCoord.y) / 9.0) - 0.5));
    FragmentColor = Present(mix(color, vec3(1.0), 0.12) * mix(0.2, 0.75, hatch));
    return;
  }
#endif
  SurfacePoint s = ThisSurfacePoint(color);
  FragmentColor = Present((Ambient(s) + SunLight(s, 0) + SunLight(s, 1)) * StageLight(WorldPosition));
}
