#pragma once

#include <array>
#include <cstdint>

#include "graphics/vHandles.h"

struct vCommandData_Draw {
  uint32_t vertexCount = 0;
  uint32_t firstVertex = 0;
};

struct vCommandData_DrawIndexed {
  uint32_t indexCount = 0;
  uint32_t firstIndex = 0;
  uint32_t firstVertex = 0;
};

struct vCommandData_DrawInstanced {
  uint32_t vertexCount = 0;
  uint32_t instanceCount = 0;
  uint32_t firstVertex = 0;
  uint32_t firstInstance = 0;
};

struct vCommandData_DrawIndexedInstanced {
  uint32_t indexCount = 0;
  uint32_t instanceCount = 0;
  uint32_t firstIndex = 0;
  uint32_t firstVertex = 0;
  uint32_t firstInstance = 0;
};

/// `buffer` holds, from `offset` on, four words a draw: vertex count, instance count, first vertex, first instance.
struct vCommandData_MultiDrawIndirect {
  uint32_t drawCount = 0;
  uint32_t offset = 0;
  handletd<vBuffer> buffer{};
};

/// As above, with five words a draw: index count, instance count, first index, first vertex, first instance.
struct vCommandData_MultiDrawIndexedIndirect {
  uint32_t drawCount = 0;
  uint32_t offset = 0;
  handletd<vBuffer> buffer{};
};

struct vCommandData_Dispatch {
  uint32_t groupsX = 0;
  uint32_t groupsY = 0;
  uint32_t groupsZ = 0;
};

struct vCommandData_TraceRays {
  uint32_t shaderBindingTable = 0;  ///< The value of the table's handle.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
};

struct vCommandData_MemoryBarrier {
  uint32_t flags = 0;  ///< Of `vMemoryBarrier::Type`.
};

/// The loose uniforms of the draws that follow in the same chain of commands.
struct vCommandData_PushConstants {
  std::array<float, 4> values{};
};
