#ifdef VERTEX_SHADER

void main() {
#ifdef VertexColor
  BoxColor = _SBColor;
#else
  BoxColor = vec3(1.0);
#endif
  gl_Position = Camera.ViewProjMatrix * vec4(_SBPosition, 1.0);
}

#else

void main() { FragmentColor = vec4(BoxColor, 0.25); }

#endif
