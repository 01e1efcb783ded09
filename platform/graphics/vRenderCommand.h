#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "graphics/vClearCommands.h"
#include "graphics/vDrawCommands.h"
#include "graphics/vHandles.h"
#include "graphics/vStateCommands.h"

/// What a render command does, and so which payload its action holds.
namespace vRstCommand {
enum class Type : uint32_t {
  None = 0,
  ClearTexture = 3,      ///< `vPackedClear`
  ClearFramebuffer = 4,  ///< `vPackedClear`
  MemoryBarrier = 9,
  Draw = 20,
  DrawIndexed = 21,
  DrawInstanced = 22,
  DrawIndexedInstanced = 23,
  MultiDrawIndexedIndirect = 24,
  MultiDrawIndirect = 25,
  Dispatch = 26,
  TraceRays = 29,
  PushConstants = 31,
  Operation = 255,  ///< The back-end's own: a blit, a present, a read-back and their like.
};
using enum Type;
}  // namespace vRstCommand

struct vRenderCommand {
  static constexpr uint32_t kMaxStates = 8;

  /// Room for the payload of any command type.
  struct Action {
    std::array<uint32_t, 5> words{};

    template <class Payload>
    static Action From(const Payload& payload) {
      static_assert(sizeof(Payload) <= sizeof(Action) && std::is_trivially_copyable_v<Payload>);
      Action action;
      std::memcpy(action.words.data(), &payload, sizeof payload);
      return action;
    }

    template <class Payload>
    Payload As() const {
      static_assert(sizeof(Payload) <= sizeof(Action) && std::is_trivially_copyable_v<Payload>);
      Payload payload;
      std::memcpy(static_cast<void*>(&payload), words.data(), sizeof payload);
      return payload;
    }
  };

  struct Desc {
    handletd<vRstMesh> mesh{};
    handletd<vConstantsBlockSet> constants{};
    uint32_t stateCount = 0;
    std::array<handletd<vRstState>, kMaxStates> states{};  ///< Highest priority first.
    vRstCommand::Type type = vRstCommand::None;
    const Action* action = nullptr;
  };
};

/// A command type with its payload: the block of a `vDrawRecorder`, and the record of an action group.
struct vRstDraw {
  vRstCommand::Type type = vRstCommand::None;
  vRenderCommand::Action action;
};
static_assert(sizeof(vRstDraw) == 24);

/// The state of a command, as `vGraphicsCore::ResolveRenderState` makes it. It holds for one batch until the commit.
/// The default names no target and no pipeline.
struct vxRenderState {
  uint16_t targetState = 0;    ///< Frame buffer, viewport and scissor, in the batch's table.
  uint16_t pipelineState = 0;  ///< Blend, depth-stencil and rasterizer states, in the batch's table.
  handletd<vShaderPipeline> shaderPipeline{};
  std::array<handletd<vDescriptorSet>, kStateDescriptorSets> descriptorSets{};

  /// Compared as bytes, in a few instructions: the back-end compares the state of every draw with the last.
  bool operator==(const vxRenderState& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};
static_assert(std::has_unique_object_representations_v<vxRenderState>);

/// One command of a render batch, which owns it until the commit. A chain runs in order under one key.
struct vxBatchRenderCommand {
  vxBatchRenderCommand* next = nullptr;  ///< Set by `vGraphicsCore::AllocateRenderCommand`.
  vxRenderState state;
  handletd<vRstMesh> mesh{};
  handletd<vConstantsBlockSet> constants{};
  vRstDraw draw;
};
static_assert(sizeof(vxBatchRenderCommand) == 64);
