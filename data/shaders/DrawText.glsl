// The effect "DrawText". Vertices are in atlas units; the label's position runs from 0 to 1 with y up.
//
// A glyph's quad is as wide as its advance, which passes the right edge of its cell when the glyph fills the cell.
// What lies beyond that edge is the next glyph, so it is not drawn.

const float kCellsPerRow = 16.0;

#ifdef VERTEX_SHADER

void main() {
  AtlasCoord = _SBTexCoord0;
  // The first corner of each of a glyph's triangles lies on the cell's left edge, and gives the value to all three.
  CellEnd = (round(_SBTexCoord0.x * kCellsPerRow) + 1.0) / kCellsPerRow;
  vec2 position = Label.u_Position + _SBPosition.xy * Label.u_Scale * Label.u_FontAtlasSize / Label.u_ViewportSize;
  gl_Position = vec4(position * 2.0 - 1.0, 0.5, 1.0);
}

#else

void main() {
  float ink = AtlasCoord.x < CellEnd ? Label.u_Color.a * vTexture(sourceTex, AtlasCoord).a : 0.0;
  vec4 background = vec4(Label.u_BackgroundColor.rgb, 1.0) * Label.u_BackgroundColor.a;
  FragmentColor = mix(background, vec4(Label.u_Color.rgb, 1.0), ink);
}

#endif
