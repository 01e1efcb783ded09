#pragma once

#include <functional>

#include "graphics/vHandles.h"
#include "kernel/vExport.h"
#include "kernel/vUInt128.h"

// Commands for the drivers of outside devices. Frame thread only.
namespace vGraphicsCore {

/// Calls `action` during the commit, when its key's turn comes.
VRENDER_API void CallInOrder(vxRenderBatch* batch, const ZUN::vUInt128& key, std::function<void()> action);
/// Scales the whole of one texture's first level onto the whole of another's, with a linear filter.
VRENDER_API void StretchTexture(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vTexture> source,
                                handletd<vTexture> destination);

}  // namespace vGraphicsCore
