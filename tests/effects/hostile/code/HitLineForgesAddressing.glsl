#line 300
void Forge(inout vec4 color) { color.rgb = SBFloat3(SBObjects.addresses[0] + 64ul).value; }
