#ifdef VERTEX_SHADER
void main() { gl_Position = Camera.ProjMatrix * Node.WorldViewMatrix * vec4(_SBPosition, 1.0); }
#else
void main() { FragmentColor = Paint.Color; }
#endif
