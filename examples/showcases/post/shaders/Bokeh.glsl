// In pixels of the target: room for the disc's soft rim.
float PointSize(float radius) { return 2.0 * radius + 1.0; }

void main() {
#ifdef VERTEX_SHADER
  vec2 blockCentre = _SBPosition.xy + 1.0 / vec2(textureSize(Sharp, 0));
  vec4 block = textureLod(Sharp, blockCentre, 0.0);
  Light = block.rgb;
  Radius = max(block.a / 2.0, 0.75);
  gl_PointSize = PointSize(Radius);
  gl_Position = vec4(blockCentre.x * 2.0 - 1.0, 1.0 - blockCentre.y * 2.0, 0.0, 1.0);
#else
  float coverage = clamp(Radius + 0.5 - length(gl_PointCoord - 0.5) * PointSize(Radius), 0.0, 1.0);
  FragmentColor = vec4(Light, 1.0) * coverage / (Radius * Radius);
#endif
}
