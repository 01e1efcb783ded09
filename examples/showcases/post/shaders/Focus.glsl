layout(local_size_x = 8, local_size_y = 8) in;

const int kSamples = 4;

// The radius of a thin lens's circle of confusion, as a fraction of the picture's height.
float BlurAt(float depth) {
  vec4 position = Camera.ProjInverseMatrix * vec4(0.0, 0.0, depth * 2.0 - 1.0, 1.0);
  return min(Lens.Aperture * abs(1.0 - Lens.FocusDistance * abs(position.w / position.z)), Lens.MaxBlur);
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(Sharp);
  if (any(greaterThanEqual(pixel, size))) return;

  vec4 sum = vec4(0.0);
  float nearest = 1.0;
  for (int i = 0; i < kSamples; ++i) {
    // Bright samples count for less, or a highlight would leave its edge jagged after tone mapping.
    vec3 light = min(texelFetch(SceneColor, pixel, i).rgb, 100.0);
    sum += vec4(light, 1.0) / (1.0 + 0.25 * max(light.r, max(light.g, light.b)));
    nearest = min(nearest, texelFetch(SceneDepth, pixel, i).r);
  }
  imageStore(Sharp, pixel, vec4(sum.rgb / sum.a, BlurAt(nearest) * float(size.y)));
}
