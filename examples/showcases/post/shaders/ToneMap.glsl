const float kExposure = 1.1;

vec3 Filmic(vec3 light) { return clamp(light * (2.51 * light + 0.03) / (light * (2.43 * light + 0.59) + 0.14), 0.0, 1.0); }

void main() {
#ifdef VERTEX_SHADER
  TexCoord = _SBTexCoord0;
  gl_Position = vec4(_SBPosition, 1.0);
#else
  vec4 sharp = texture(Sharp, TexCoord);
  vec4 blurred = texture(Blurred, TexCoord);
  vec3 light = mix(sharp.rgb, blurred.rgb / max(blurred.a, 1e-4), smoothstep(0.8, 2.2, sharp.a));
  float vignette = 1.0 - 0.6 * smoothstep(0.3, 0.8, length(TexCoord - 0.5));
  FragmentColor = vec4(pow(Filmic(light * kExposure * vignette), vec3(1.0 / 2.2)), 1.0);
#endif
}
