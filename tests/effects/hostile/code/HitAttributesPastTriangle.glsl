// A triangle's hit attributes are its two barycentrics; what lies past them is not the hit's.
hitAttributeEXT vec4 attributes[16];
rayPayloadInEXT vec4 color;

void main() {
  color = attributes[15];
  if (color.b == 0.0) ignoreIntersectionEXT;
}
