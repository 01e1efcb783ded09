// The effect "error". It must build with the options of whichever effect has failed.

#ifdef VERTEX_SHADER

void main() {
  // Only the blocks that the failed effect declares too are bound; the others read as zero.
  mat4 sbTransform = Camera.ProjMatrix * Node.WorldViewMatrix;
  if (sbTransform == mat4(0.0)) sbTransform = mat4(1.0);
  gl_Position = sbTransform * vec4(_SBPosition, 1.0);
}

#elif defined(CLOSEST_HIT_SHADER)

// The engine's rays take the colour of what they hit in a payload of one vec4 at location 0.
layout(location = 0) rayPayloadInEXT vec4 SBErrorRayColor;

void main() { SBErrorRayColor = vec4(0.0, 1.0, 1.0, 1.0); }

#else

// Cyan, so that a refused program is never taken for client code that paints the customary magenta.
void main() { SBErrorColor = vec4(0.0, 1.0, 1.0, 1.0); }

#endif
