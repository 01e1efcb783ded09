// Stands in for a stage that did not compile. It is compiled alone: no internal shaders, options or declarations.

#if defined VERTEX_SHADER

// Without matrices, the mesh can only be shown as if it were given in clip space.
in vec3 _SBPosition;

void main() { gl_Position = vec4(_SBPosition, 1.0); }

#elif defined FRAGMENT_SHADER

layout(location = 0) out vec4 SBFallbackColor;

void main() { SBFallbackColor = vec4(1.0, 1.0, 0.0, 1.0); }

#elif defined GEOMETRY_SHADER

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
}

#elif defined TESS_CONTROL_SHADER

layout(vertices = 3) out;

void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter[gl_InvocationID] = 1.0;
  gl_TessLevelInner[0] = 1.0;
}

#elif defined TESS_EVALUATION_SHADER

layout(triangles) in;

void main() { gl_Position = mat3x4(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position) * gl_TessCoord; }

#elif defined COMPUTE_SHADER

layout(local_size_x = 1) in;

void main() {}

#else

void main() {}

#endif
