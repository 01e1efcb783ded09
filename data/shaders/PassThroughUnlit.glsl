// The effect "PassThroughUnlit".

#ifdef VERTEX_SHADER

// Through world space, as the node's own view matrix is that of the pose that the frame was recorded with.
void main() { gl_Position = Camera.ViewProjMatrix * Node.WorldMatrix * vec4(_SBPosition, 1.0); }

#else

void main() { FragmentColor = Unlit.Color; }

#endif
