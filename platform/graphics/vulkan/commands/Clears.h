#pragma once

#include "graphics/vClearCommands.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class CommandContext;
struct RenderTarget;
struct TargetState;

/// The part of a target that the state's scissor leaves; it may be empty.
vk::Rect2D GetScissor(const TargetState& state, vk::Extent2D extent);

/// Clears the attachments that the mask names, in the render pass on `target`, which stays open.
void ClearTarget(CommandContext& context, const RenderTarget& target, const TargetState& state,
                 const vPackedClear& clear);

/// Clears the texture or frame buffer that the clear itself names.
void ClearNamedTarget(CommandContext& context, const TargetState& state, const vPackedClear& clear);

}  // namespace gfx
