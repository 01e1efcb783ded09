// The same light as the design scene's bare loop: one direction in view space, and a quarter everywhere.
#ifdef VERTEX_SHADER
void main() {
  const vec4 position = Node.WorldViewMatrix * vec4(_SBPosition, 1.0);
  const vec3 normal = normalize(mat3(Node.WorldViewMatrix) * _SBNormal);
  light = 0.25 + 0.75 * max(dot(normal, vec3(0.40824829, 0.40824829, 0.81649658)), 0.0);
  gl_Position = Camera.ProjMatrix * position;
}
#else
void main() { color = vec4(Material.Color.rgb * light, Material.Color.a); }
#endif
