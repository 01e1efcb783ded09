#pragma once

#include <array>
#include <cstdint>

#include "graphics/vLayout.h"
#include "kernel/vHandle.h"

struct vBuffer;

/// The triangle list of a ray-traced mesh. Without a buffer, the vertices are taken three at a time.
struct vCommandData_RTIndexBuffer {
  handletd<vBuffer> buffer;
  uint32_t offset = 0;  ///< In bytes.
  uint32_t indexCount = 0;
  uint32_t baseVertex = 0;
  bool is32Bit = false;

  bool operator==(const vCommandData_RTIndexBuffer&) const = default;
};

/// Where ray tracing finds a mesh's triangles and vertex attributes.
struct vRTMesh {
  static constexpr uint32_t kMaxAttributes = 8;

  struct Attribute {
    handletd<vBuffer> buffer;
    uint32_t offset = 0;  ///< Of the first vertex's attribute in the buffer, in bytes.
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    uint16_t stream = 0;
    vAttribFormat::Type format{};

    bool operator==(const Attribute&) const = default;
  };

  struct Desc {
    uint32_t attributeCount = 0;
    std::array<Attribute, kMaxAttributes> attributes{};
    vCommandData_RTIndexBuffer indexBuffer;
    /// Names the attributes, in the same order.
    vLayout::Desc layout;
    /// Which attribute holds the positions.
    uint8_t positionIndex = 0;

    bool operator==(const Desc&) const = default;
  };
};

/// A bottom-level acceleration structure: the triangles of one mesh. The low 24 bits of its handle are a small index.
struct vBLAS {
  struct Desc {
    uint32_t vertexOffset = 0;  ///< In bytes.
    uint32_t vertexStride = 0;
    uint32_t indexOffset = 0;  ///< In bytes.
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    vAttribFormat::Type vertexFormat{};
    bool indices32Bit = false;
    handletd<vBuffer> vertexBuffer;
    handletd<vBuffer> indexBuffer;
  };
};
