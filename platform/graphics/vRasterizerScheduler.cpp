/*
 * Collects callbacks during a frame, each at most once, and runs them in push order.
 */
#include "graphics/vRasterizerScheduler.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/vRasterizerManager.h"

namespace {

std::vector<std::shared_ptr<vRasterizerScheduler::LoopCallback>> s_callbacks;

}  // namespace

void vRasterizerScheduler::RunCallbacks() {
  // The exchange empties the list first, so a callback pushed from inside a call waits for the
  // next run.
  for (const auto& callback : std::exchange(s_callbacks, {})) callback->ApplyOnFirstRender();
}

void vGraphicsCore::PushRenderLoop(uint32_t, std::shared_ptr<vRasterizerScheduler::LoopCallback> callback) {
  if (callback && vRasterizerManager::GetInstance() && std::ranges::find(s_callbacks, callback) == s_callbacks.end())
    s_callbacks.push_back(std::move(callback));
}
