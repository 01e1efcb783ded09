#pragma once

#include <array>
#include <cstdint>

#include "graphics/vTransferCommands.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/resources/RenderTarget.h"

namespace gfx {

class CommandContext;

/// A rectangle of a surface, from one corner to the opposite one. They may be in any order.
struct Zone {
  static Zone Whole(const Surface& surface);

  Surface surface;
  std::array<int32_t, 2> x{};
  std::array<int32_t, 2> y{};
};

/// A single-sampled texture like `model`, in `format`, that lasts until the end of the frame; null on failure.
Surface CreateScratch(CommandContext& context, const Surface& model, vTextureFormat::Type format);
/// The surface itself, or a resolved copy of a multisampled one; null on failure.
Surface GetSingleSampled(CommandContext& context, const Surface& surface);

/// Copies between zones that lie within their surfaces, resolving, scaling, mirroring and converting as needed. With
/// `raw` it does not filter, nor convert between formats of one size. False, after a log line, when it cannot be done.
bool CopyZone(CommandContext& context, Zone source, const Zone& destination, bool raw);

void Blit(CommandContext& context, const vCommandData_Blit& blit);
void Resolve(CommandContext& context, const vCommandData_Resolve& resolve);
/// Builds every level from the one before it.
void RecordMips(vk::CommandBuffer commands, const Texture& texture);

}  // namespace gfx
