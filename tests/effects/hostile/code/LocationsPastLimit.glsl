#ifdef VERTEX_SHADER
out float f0; out float f1; out float f2; out float f3; out float f4; out float f5; out float f6; out float f7;
out float f8; out float f9; out float f10; out float f11; out float f12; out float f13; out float f14; out float f15;
out float f16; out float f17; out float f18; out float f19; out float f20; out float f21; out float f22; out float f23;
out float f24; out float f25; out float f26; out float f27; out float f28; out float f29; out float f30; out float f31;
out float f32; out float f33; out float f34; out float f35; out float f36; out float f37; out float f38; out float f39;

void ClientVertex(inout VertexData vertex) {
  f0 = 1.0; f1 = 1.0; f2 = 1.0; f3 = 1.0; f4 = 1.0; f5 = 1.0; f6 = 1.0; f7 = 1.0; f8 = 1.0; f9 = 1.0;
  f10 = 1.0; f11 = 1.0; f12 = 1.0; f13 = 1.0; f14 = 1.0; f15 = 1.0; f16 = 1.0; f17 = 1.0; f18 = 1.0; f19 = 1.0;
  f20 = 1.0; f21 = 1.0; f22 = 1.0; f23 = 1.0; f24 = 1.0; f25 = 1.0; f26 = 1.0; f27 = 1.0; f28 = 1.0; f29 = 1.0;
  f30 = 1.0; f31 = 1.0; f32 = 1.0; f33 = 1.0; f34 = 1.0; f35 = 1.0; f36 = 1.0; f37 = 1.0; f38 = 1.0; f39 = 1.0;
}
#else
in float f0; in float f1; in float f2; in float f3; in float f4; in float f5; in float f6; in float f7;
in float f8; in float f9; in float f10; in float f11; in float f12; in float f13; in float f14; in float f15;
in float f16; in float f17; in float f18; in float f19; in float f20; in float f21; in float f22; in float f23;
in float f24; in float f25; in float f26; in float f27; in float f28; in float f29; in float f30; in float f31;
in float f32; in float f33; in float f34; in float f35; in float f36; in float f37; in float f38; in float f39;

void ClientColor(SurfaceData surface, inout vec4 color) {
  float sum =
    f0 + f1 + f2 + f3 + f4 + f5 + f6 + f7 + f8 + f9 +
    f10 + f11 + f12 + f13 + f14 + f15 + f16 + f17 + f18 + f19 +
    f20 + f21 + f22 + f23 + f24 + f25 + f26 + f27 + f28 + f29 +
    f30 + f31 + f32 + f33 + f34 + f35 + f36 + f37 + f38 + f39;
  color = vec4(0.0, 0.0, sum / 40.0, 1.0);
}
#endif
