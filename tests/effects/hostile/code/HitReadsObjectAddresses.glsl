void Forge(inout vec4 color) { color.r = float(SBObjects.addresses[gl_LaunchIDEXT.x]); }
