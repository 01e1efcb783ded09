#pragma once

#include <array>
#include <compare>
#include <cstdint>

#include "graphics/vHandles.h"
#include "graphics/vStereoType.h"

// The commands of a state stream. Each is its 32-bit opcode followed by its payload, without padding.

enum class vStateOpcode : uint32_t {
  FrameBuffer,
  Viewports,
  Scissors,
  BlendState,
  DepthStencilState,
  RasterizerState,
  ShaderPipeline,
  DescriptorSet0,
  DescriptorSet1,
  DescriptorSet2,
};

/// The descriptor sets that states can bind: the pass's, the material's and the samplers.
inline constexpr uint32_t kStateDescriptorSets = 3;
inline constexpr uint32_t kMaxViewports = 8;

/// In pixels from the target's top left corner.
struct vViewport {
  float x = 0, y = 0, width = 0, height = 0;
  float minDepth = 0, maxDepth = 0;

  auto operator<=>(const vViewport&) const = default;
};

/// In pixels from the target's top left corner.
struct vScissor {
  float x = 0, y = 0, width = 0, height = 0;

  auto operator<=>(const vScissor&) const = default;
};

struct vCommandData_FrameBuffer {
  handletd<vFrameBuffer> frameBuffer{};
  vStereoType::Type mode = vStereoType::Mono;
  std::array<uint8_t, 3> reserved{};
};

/// Draws use the first viewport.
struct vCommandData_Viewport {
  uint32_t count = 0;
  std::array<vViewport, kMaxViewports> viewports{};
};

/// Draws and clears use the first rectangle.
struct vCommandData_Scissor {
  uint32_t count = 0;
  std::array<vScissor, kMaxViewports> scissors{};
};

struct vCommandData_BlendState {
  handletd<vBlendState> state{};
  std::array<float, 4> blendColor{};  ///< The constant blend factor; all zero stands for white.
  std::array<uint8_t, 356> reserved{};
};

struct vCommandData_DepthStencilState {
  handletd<vDepthStencilState> state{};
  std::array<uint8_t, 68> reserved{};
};

struct vCommandData_RasterizerState {
  handletd<vRasterizerState> state{};
  std::array<uint8_t, 24> reserved{};
};

struct vCommandData_ShaderPipeline {
  handletd<vShaderPipeline> pipeline{};
};

static_assert(sizeof(vCommandData_FrameBuffer) == 8 && sizeof(vCommandData_Viewport) == 196 &&
              sizeof(vCommandData_Scissor) == 132 && sizeof(vCommandData_BlendState) == 376 &&
              sizeof(vCommandData_DepthStencilState) == 72 && sizeof(vCommandData_RasterizerState) == 28);
