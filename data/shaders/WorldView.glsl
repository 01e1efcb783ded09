#ifndef V_LOCAL_SIZE_X
#define V_LOCAL_SIZE_X 16
#endif
layout(local_size_x = V_LOCAL_SIZE_X) in;

// In doubles, so that a part far from the origin is placed exactly when the camera is near it.
dmat4 ToViewSpace(dmat4 world) {
#ifdef V_WEIRD_BUG
  dmat4 view = Work.ViewMatrix, product;
  for (int i = 0; i < 4; ++i)
    product[i] = view[0] * world[i].x + view[1] * world[i].y + view[2] * world[i].z + view[3] * world[i].w;
  return product;
#else
  return Work.ViewMatrix * world;
#endif
}

void main() {
  int first = int(gl_GlobalInvocationID.x) * Work.SlotsPerThread;
  int end = min(first + Work.SlotsPerThread, Work.SlotCount);
  for (int slot = first; slot < end; ++slot) {
    if (bitfieldExtract(UsedSlots.bits[slot / 32], slot % 32, 1) != 0u)
      WorldView.matrices[slot] = mat4(ToViewSpace(World.matrices[slot]));
  }
}
