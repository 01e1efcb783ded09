// Shows every queried box, translucent and in a colour of its own.

#ifdef VERTEX_SHADER

void main() {
  ClipBox = Camera.ProjMatrix * FetchViewBox();
  BoxTag = bboxIndex;
}

#else

flat in int Tag;

void main() {
  const float kGoldenAngle = 2.39996, kThirdOfTurn = 2.0944;
  FragmentColor = vec4(0.6 + 0.4 * cos(kGoldenAngle * float(Tag) + kThirdOfTurn * vec3(0.0, 1.0, 2.0)), 0.3);
}

#endif
