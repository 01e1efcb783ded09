void main() {
#if defined(VERTEX_SHADER)
  TexCoord = _SBTexCoord0;
  gl_Position = vec4(_SBPosition, 1.0);
#elif defined(Textured)
  FragmentColor = vTexture(Picture, TexCoord);
#else
  FragmentColor = vec4(0.0, 0.0, 0.0, 1.0);
#endif
}
