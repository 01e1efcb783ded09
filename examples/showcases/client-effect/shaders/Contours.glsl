// The model's surface, with a glowing line wherever a row of evenly spaced planes cuts it.

void ClientSurface(inout SurfaceData surface) {
  ModelSurface(surface);
  float plane = dot(surface.position, normalize(vec3(0.8, 0.5, 0.3))) / SPACING;
  float pixelsAway = abs(fract(plane) - 0.5) / max(fwidth(plane), 1e-6);
  surface.emission = vec3(1.0, 0.3, 0.03) * (1.0 - smoothstep(0.4, 1.4, pixelsAway));
}

// The showcases draw into a target that does not encode for the display.
void ClientColor(SurfaceData surface, inout vec4 color) { color.rgb = pow(color.rgb, vec3(1.0 / 2.2)); }
