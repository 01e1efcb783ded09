// From a query entry to the faces of its box. A box is a matrix that maps the cube from -1 to 1 onto it.
// The varyings are declared here, because the generated ones of a geometry stage are those of a triangle.

vec4 Corner(mat4 box, int index) { return box * vec4(2.0 * vec3(index & 1, index >> 1 & 1, index >> 2) - 1.0, 1.0); }

const int kNothingToDraw = -1;

#ifdef VERTEX_SHADER

out mat4 ClipBox;
flat out int BoxTag;  // reaches the fragments as Tag, unless it is kNothingToDraw

mat4 FetchViewBox() {
  vec3 center = texelFetch(bboxesTex, 2 * bboxIndex).xyz;
  vec3 size = abs(texelFetch(bboxesTex, 2 * bboxIndex + 1).xyz);
  size += 1e-3 * max(size.x, max(size.y, size.z));  // so that rounding leaves no part outside its box

  mat4 worldView;
  for (int i = 0; i < 4; ++i) worldView[i] = texelFetch(matricesTex, 4 * matrixIndex + i);
#ifdef StereoOcclusion
  worldView = SecondView.PassageMatrix * worldView;
#endif
  return mat4(worldView[0] * size.x, worldView[1] * size.y, worldView[2] * size.z, worldView * vec4(center, 1.0));
}

#else

layout(points) in;
layout(triangle_strip, max_vertices = 14) out;

in mat4 ClipBox[];
flat in int BoxTag[];
flat out int Tag;

void main() {
  if (BoxTag[0] == kNothingToDraw) return;
  const int kStrip[14] = int[](6, 7, 4, 5, 1, 7, 3, 6, 2, 4, 0, 1, 2, 3);
  for (int i = 0; i < kStrip.length(); ++i) {
    Tag = BoxTag[0];
    gl_Position = Corner(ClipBox[0], kStrip[i]);
    EmitVertex();
  }
}

#endif
