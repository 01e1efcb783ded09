#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "graphics/vHandles.h"

/// How vertices form primitives. In indexed strips, an index of all ones starts a new strip.
namespace vGeometryTopology {
enum class Type : int32_t {
  Undefined = -1,
  Points,
  Lines,
  LineStrip,
  LineStripRestart,
  Triangles,
  TriangleStrip,
  TriangleStripRestart,
};
using enum Type;
}  // namespace vGeometryTopology

namespace vIndexFormat {
enum class Type : uint32_t { UInt16, UInt32 };
using enum Type;
}  // namespace vIndexFormat

struct vCommandData_Layout {
  handletd<vLayout> layout{};
};

struct vCommandData_IndexBuffer {
  handletd<vBuffer> buffer{};
  uint32_t offset = 0;
  uint32_t indexSize = 0;  ///< 2 or 4 bytes.
};

struct vCommandData_VertexBuffer {
  handletd<vBuffer> buffer{};
  uint32_t offset = 0;
  uint16_t stride = 0;
  uint8_t stream = 0;
  uint8_t reserved = 0;
};

/// The input assembly of a draw. It names its buffers, and finds them when it is drawn, so they may be resized.
/// Descriptions have no padding, so they may be hashed as bytes.
struct vRstMesh {
  static constexpr uint32_t kMaxVertexBuffers = 8;

  struct Desc {
    vCommandData_Layout layout;
    vGeometryTopology::Type topology = vGeometryTopology::Points;
    vCommandData_IndexBuffer indexBuffer;
    uint32_t vertexBufferCount = 0;
    std::array<vCommandData_VertexBuffer, kMaxVertexBuffers> vertexBuffers{};
  };
};
static_assert(std::has_unique_object_representations_v<vRstMesh::Desc>);
