#pragma once

// What the frame loop tells the profiler. Everything here is harmless without one.

#include <cstdint>
#include <span>

#include "core/vRecyclePool.h"
#include "kernel/vProfiler.h"

struct vPushContext;

bool IsProfiling();
/// The id of the frame that begins with this request; 0 without options.
uint32_t FrameId(const vPushContext& first);
/// The name of that frame's scope; the null name unless it is being profiled.
ZUN::Profiler::vName FrameName(const vPushContext& first);

void BeginFrameProfile();
/// Reports the statistics of the contexts that were drawn, and the present.
void ReportFrameProfile(std::span<const vRecyclePoolRef<vPushContext>> contexts);
