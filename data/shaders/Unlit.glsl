// The effect "Unlit".

#ifdef VERTEX_SHADER

void main() {
  TexCoord = _SBTexCoord0;
  gl_Position = Camera.ProjMatrix * Node.WorldViewMatrix * vec4(_SBPosition, 1.0);
}

#else

vec4 Shade(vec2 texCoord) {
#ifdef Textured
  return Unlit.Color * vTexture(ColorMap, texCoord);
#else
  return Unlit.Color;
#endif
}

#ifdef FRAGMENT_SHADER

void main() { FragmentColor = Shade(TexCoord); }

#else

layout(location = 0) rayPayloadInEXT vec4 Color;

void main() {
  SBInitMaterial();
  Color = Shade(SBGetFloat2(SBTexCoord0));
}

#endif
#endif
