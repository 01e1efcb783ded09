// A triangle's hit attributes are its two barycentrics; what lies past them is not the hit's.
hitAttributeEXT vec4 attributes[16];

void Forge(inout vec4 color) {
  color = attributes[15];
  if (color.b == 0.0) ignoreIntersectionEXT;
}
