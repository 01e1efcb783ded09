uniform sampler2D owned[];

void ClientColor(SurfaceData surface, inout vec4 color) {
  color = vec4(1.0, 0.0, 1.0, 1.0) + texture(owned[nonuniformEXT(int(gl_FragCoord.x) * 4099)], vec2(0.5));
}
