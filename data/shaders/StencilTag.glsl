// The effect "StencilTag". Its states do the work.

#ifdef VERTEX_SHADER

void main() { gl_Position = vec4(_SBPosition, 1.0); }

#else

void main() { FragmentColor = vec4(1.0); }

#endif
