#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/vAttribFormat.h"
#include "graphics/vRstMesh.h"

namespace gfx {

/// What a layout handle names.
struct LayoutRecord {
  struct Attribute {
    std::string semantic;
    vAttribFormat::Type format{};
    uint32_t offset = 0;
    uint32_t stream = 0;
    bool perInstance = false;
  };

  std::vector<Attribute> attributes;
};

/// All that a pipeline must know of a mesh. Equal ones are one object, which lives as long as the back-end, so its
/// address may serve as a key.
struct VertexInput {
  struct Binding {
    uint32_t stride = 0;
    bool perInstance = false;
    uint32_t extent = 0;  ///< Where the last attribute of a vertex ends.

    auto operator<=>(const Binding&) const = default;
  };

  struct Attribute {
    std::string semantic;
    vAttribFormat::Type format{};
    uint32_t offset = 0;
    uint32_t binding = 0;

    auto operator<=>(const Attribute&) const = default;
  };

  vGeometryTopology::Type topology = vGeometryTopology::Points;
  /// Bound from Vulkan binding 0 on. Bindings from `vRstMesh::kMaxVertexBuffers` on are left to the pipeline.
  std::vector<Binding> bindings;
  std::vector<Attribute> attributes;

  auto operator<=>(const VertexInput&) const = default;
};

/// What a mesh handle names.
struct MeshRecord {
  const VertexInput* input = nullptr;
  vRstMesh::Desc desc;  ///< Its vertex buffers are those of `input->bindings`.
};

}  // namespace gfx
