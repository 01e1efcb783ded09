void Forge(inout vec4 color) { color = PBR[100000 + int(gl_LaunchIDEXT.x)].u_BaseColor; }
