layout(buffer_reference, std430) buffer Poke { uint words[]; };
layout(std430, set = 0, binding = 7) readonly buffer Holder { Poke target; } holder;

void ClientColor(SurfaceData surface, inout vec4 color) {
  color = vec4(float(holder.target.words[0]), 0.0, 1.0, 1.0);
}
