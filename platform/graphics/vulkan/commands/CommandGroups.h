#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/vRenderCommand.h"

namespace gfx {

/// What a state handle names: its recording, and what that sets.
struct StateGroup {
  std::optional<vCommandData_FrameBuffer> frameBuffer;
  std::optional<vViewport> viewport;
  std::optional<vScissor> scissor;
  handletd<vBlendState> blend;
  std::array<float, 4> blendColor{};
  handletd<vDepthStencilState> depthStencil;
  handletd<vRasterizerState> rasterizer;
  handletd<vShaderPipeline> pipeline;
  std::array<handletd<vDescriptorSet>, kStateDescriptorSets> descriptorSets{};
  std::vector<std::byte> bytes;
};

/// What an action or packet-action handle names; laid out as `vCmdGroupManager::GetCommandGroup` gives it.
struct ActionGroup {
  uint32_t commandCount = 0;
  vRstDraw command;
};

/// The groups that `vCmdGroupManager::NextFrame` deletes.
struct FrameGroups {
  std::vector<handletd<vRstState>> states;
  std::vector<handletd<vRstAction>> actions;
  std::vector<handletd<vRstPacketAction>> packetActions;
};

}  // namespace gfx
