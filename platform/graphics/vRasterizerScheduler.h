#pragma once

#include <cstdint>
#include <memory>

#include "kernel/vExport.h"

/// The render loop: what happens between the recording of a frame and its execution. Frame thread only.
namespace vRasterizerScheduler {

/// Brings data up to date that went stale while the frame was recorded.
class VRENDER_API LoopCallback {
 public:
  virtual ~LoopCallback() = default;

  /// Runs once in the commit, before the updaters of the constants blocks. The frame is then rendered once.
  virtual void ApplyOnFirstRender() = 0;
};

/// For the commit: calls the callbacks that were pushed since the last one, and lets go of them.
void RunCallbacks();

}  // namespace vRasterizerScheduler

namespace vGraphicsCore {

/// Holds the callback until the next commit. All devices commit together, so one that is pushed again, for whichever
/// device, still runs once.
VRENDER_API void PushRenderLoop(uint32_t deviceIndex, std::shared_ptr<vRasterizerScheduler::LoopCallback> callback);

}  // namespace vGraphicsCore
