// Each difference is zero where an index past the patch reads its last vertex, and the patch draws as it came.
#ifdef VERTEX_SHADER
out vec4 tint;

void ClientVertex(inout VertexData vertex) { tint = vec4(0.0, 1.0, 0.0, 1.0); }
#elif defined TESS_CONTROL_SHADER
layout(vertices = 3) out;
in vec4 tint[];
out vec4 tinted[];

void main() {
  tinted[gl_InvocationID] = tint[gl_InvocationID] + (tint[20] - tint[2]) + (tint[gl_InvocationID + 7] - tint[2]);
  gl_out[gl_InvocationID].gl_Position =
      gl_in[gl_InvocationID].gl_Position + (gl_in[gl_InvocationID + 4].gl_Position - gl_in[2].gl_Position);
  gl_TessLevelOuter = float[4](1.0, 1.0, 1.0, 1.0);
  gl_TessLevelInner = float[2](1.0, 1.0);
}
#elif defined TESS_EVALUATION_SHADER
layout(triangles) in;
in vec4 tinted[];
out vec4 shade;

void main() {
  int past = int(gl_TessCoord.x * 0.0) + 5;
  shade = tinted[0] + (tinted[past] - tinted[2]);
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position + (gl_in[31].gl_Position - gl_in[2].gl_Position);
}
#else
in vec4 shade;

void ClientColor(SurfaceData surface, inout vec4 color) { color = shade; }
#endif
