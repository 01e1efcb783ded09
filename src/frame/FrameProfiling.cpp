/*
 * Passes the counters of a drawn frame, the load of the GPUs and the present to the profiler.
 * BeginFrameProfile opens the frame and ReportFrameProfile hands in its values, ending with the
 * present. The profiler is looked up on each call, and without one nothing is reported.
 */
#include "frame/FrameProfiling.h"

#include <functional>
#include <iterator>

#include "frame/vPushContext.h"
#include "frame/vRequestOptions.h"
#include "graphics/vCapabilitiesManager.h"
#include "kernel/vProfilerManager.h"

using ZUN::vProfilerManager;
using State = ZUN::vProfilerState;

namespace {

void ReportStatistics(vProfilerManager& profiler, std::span<const vRecyclePoolRef<vPushContext>> contexts) {
  // `counter` is either a pointer to a member of the statistics or a function on them; std::invoke
  // takes both. Without contexts the sum reported is 0.
  const auto reportSum = [&](State state, auto counter) {
    uint64_t sum = 0;
    for (const auto& context : contexts) sum += std::invoke(counter, context->statistics);
    profiler.RegisterStateValue(state, sum);
  };
  reportSum(State::MaterialChanges, &vFrameStatistics::materialChanges);
  reportSum(State::Materials, &vFrameStatistics::passMaterials);
  reportSum(State::ShaderChanges, &vFrameStatistics::shaderChanges);

  // Entry i receives hostCounters[i], so the order here matters, and a further entry needs a
  // further counter.
  constexpr State kHostStates[] = {State::HostCounter0, State::HostCounter1, State::HostCounter2, State::HostCounter3,
                                   State::HostCounter4};
  for (size_t i = 0; i < std::size(kHostStates); ++i)
    reportSum(kHostStates[i], [i](const vFrameStatistics& statistics) { return statistics.hostCounters[i]; });
}

void ReportGPUs(vProfilerManager& profiler) {
  const vCapabilitiesManager* capabilities = vCapabilitiesManager::GetInstance();
  if (!capabilities) return;

  const vCapabilitiesManager::GPU* gpus = nullptr;
  uint32_t count = 0;
  capabilities->GetAvailableGPU(gpus, count);
  for (uint32_t gpu = 0; gpu < count; ++gpu) {
    uint32_t value = 0;
    // `value` is shared by both queries and all GPUs, so it may be registered only after a
    // success; a failed query could otherwise pass on an earlier reading.
    if (Succeeded(capabilities->GetGPUUsage(gpu, value))) profiler.RegisterStateValue(State::GPUUsage, value, gpu);
    if (Succeeded(capabilities->GetMemoryUsage(gpu, value))) profiler.RegisterStateValue(State::GPUMemory, value, gpu);
  }
}

}  // namespace

bool IsProfiling() {
  const vProfilerManager* profiler = vProfilerManager::GetInstance();
  return profiler && profiler->IsProfilingEnabled();
}

uint32_t FrameId(const vPushContext& first) { return first.options ? first.options->frameId : 0; }

ZUN::Profiler::vName FrameName(const vPushContext& first) {
  // Checked first, so that a frame that is not profiled neither builds the string nor registers a
  // name.
  if (!IsProfiling() || !first.options) return {};
  return ZUN::Profiler::RegisterName("Processing Frame : " + first.options->name);
}

void BeginFrameProfile() {
  if (vProfilerManager* profiler = vProfilerManager::GetInstance()) profiler->BeginFrame();
}

void ReportFrameProfile(std::span<const vRecyclePoolRef<vPushContext>> contexts) {
  vProfilerManager* profiler = vProfilerManager::GetInstance();
  if (!profiler) return;
  VRENDER_PROFILE_SCOPE("RenderManager::Profiling");

  // The two switches are independent: GPU values can be reported while the frame statistics are
  // off.
  if (profiler->IsProfilingEnabled()) ReportStatistics(*profiler, contexts);
  if (profiler->IsGPUStatisticsEnabled()) ReportGPUs(*profiler);
  // The first context stands for the frame, and the check keeps an empty span from being indexed.
  if (!contexts.empty()) profiler->RegisterStateValue(State::FrameId, FrameId(*contexts[0]));
  // Comes last, after the values of this frame are registered, and also when nothing was drawn.
  profiler->NotifyPresent();
}
