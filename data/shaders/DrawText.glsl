// The effect "DrawText". Vertices are in atlas units; the label's position runs from 0 to 1 with y up.

#ifdef VERTEX_SHADER

void main() {
  AtlasCoord = _SBTexCoord0;
  vec2 position = Label.u_Position + _SBPosition.xy * Label.u_Scale * Label.u_FontAtlasSize / Label.u_ViewportSize;
  gl_Position = vec4(position * 2.0 - 1.0, 0.5, 1.0);
}

#else

void main() {
  float ink = Label.u_Color.a * vTexture(sourceTex, AtlasCoord).a;
  vec4 background = vec4(Label.u_BackgroundColor.rgb, 1.0) * Label.u_BackgroundColor.a;
  FragmentColor = mix(background, vec4(Label.u_Color.rgb, 1.0), ink);
}

#endif
