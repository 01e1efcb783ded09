// The vertex stage decides what it can from the corners. Only the remaining boxes are drawn.

#ifdef VERTEX_SHADER

// Whether a point within the clip volume lies in front of what was drawn.
bool Shows(vec4 clip) {
  vec3 point = clip.xyz / clip.w;
  if (any(greaterThanEqual(abs(point), vec3(1.0)))) return false;
#ifdef MultisampledDepth
  ivec2 size = textureSize(depthTex);
#else
  ivec2 size = textureSize(depthTex, 0);
#endif
  ivec2 texel = min(ivec2((0.5 + vec2(0.5, -0.5) * point.xy) * vec2(size)), size - 1);
  return 0.5 + 0.5 * point.z <= texelFetch(depthTex, texel, 0).r;
}

void main() {
  mat4 viewBox = FetchViewBox();
  ClipBox = Camera.ProjMatrix * viewBox;
  BoxTag = kNothingToDraw;

  // Each of these counts the corners that are outside one plane.
  vec4 beside = vec4(0.0);
  vec2 behindOrBeyond = vec2(0.0);
  // The near plane takes the front off such a box, as off any that holds the camera. A NaN ends up here too.
  bool isCut = false;
  vec4 nearest = Corner(ClipBox, 0);
  for (int i = 0; i < 8; ++i) {
    vec4 corner = Corner(ClipBox, i);
    bool isTooNear = corner.z <= -corner.w;
    beside += vec4(greaterThan(vec4(corner.xy, -corner.xy), corner.wwww));
    behindOrBeyond += vec2(isTooNear && Corner(viewBox, i).z > 0.0, corner.z > corner.w);
    isCut = isCut || isTooNear || any(isnan(corner)) || any(isinf(corner));
    if (corner.z < nearest.z) nearest = corner;
  }
  if (any(equal(beside, vec4(8.0))) || any(equal(behindOrBeyond, vec2(8.0)))) return;

  if (isCut || Shows(nearest))
    Visibility.words[gl_VertexID] = 1u;
  else
    BoxTag = gl_VertexID;
}

#else

layout(early_fragment_tests) in;
flat in int Tag;

void main() { Visibility.words[Tag] = 1u; }

#endif
