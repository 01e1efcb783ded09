#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "graphics/vLayout.h"
#include "graphics/vRstMesh.h"
#include "graphics/vStatesOverride.h"

namespace gfx {

// What a draw adds to a program to make a Vulkan pipeline. Values are interned, so that a draw compares addresses.

/// Already resolved. An all-zero description draws as the default state.
struct RenderStates {
  vBlendState::Desc blend;
  vDepthStencilState::Desc depthStencil;
  vRasterizerState::Desc rasterizer;

  bool operator==(const RenderStates&) const = default;
};

struct VertexInput {
  struct Attribute {
    std::string semantic;
    vAttribFormat::Type format = vAttribFormat::Float1;
    uint32_t offset = 0;
    uint32_t stream = 0;  ///< Also the Vulkan binding.
    uint32_t stride = 0;
    bool perInstance = false;

    bool operator==(const Attribute&) const = default;
  };

  vGeometryTopology::Type topology = vGeometryTopology::Triangles;
  /// Only those whose stream has a buffer.
  std::vector<Attribute> attributes;

  bool operator==(const VertexInput&) const = default;
};

struct TargetFormats {
  uint32_t colorCount = 0;
  std::array<VkFormat, vBlendState::kMaxRenderTargets> colors{};  ///< Undefined where nothing is attached.
  VkFormat depth = VK_FORMAT_UNDEFINED;
  VkFormat stencil = VK_FORMAT_UNDEFINED;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  uint32_t viewMask = 0;

  bool operator==(const TargetFormats&) const = default;
};

/// Keeps one copy of each distinct value, at an address that never changes. Meant for tens or hundreds of values.
template <class Value>
class Interner {
 public:
  const Value* Intern(const Value& value) {
    const auto found = std::ranges::find(m_values, value);
    return found != m_values.end() ? &*found : &m_values.emplace_back(value);
  }

 private:
  std::deque<Value> m_values;
};

/// Each member comes from an Interner that outlives the programs.
struct PipelineKey {
  const RenderStates* states = nullptr;
  const VertexInput* vertexInput = nullptr;
  const TargetFormats* target = nullptr;

  auto operator<=>(const PipelineKey&) const = default;
};

}  // namespace gfx
