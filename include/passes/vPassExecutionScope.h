#pragma once

#include "kernel/vExport.h"
#include "kernel/vProfiler.h"

class vPassBase;
struct vCommandData_PushDebugMarker;
struct vPushContext;

/// Times on the GPU all that the current pass records, the draws of its display list included.
class VRENDER_API vPassGPUTimerScope {
 public:
  /// The null name times nothing.
  vPassGPUTimerScope(vPushContext& context, ZUN::Profiler::vName name);
  ~vPassGPUTimerScope();
  vPassGPUTimerScope(const vPassGPUTimerScope&) = delete;
  vPassGPUTimerScope& operator=(const vPassGPUTimerScope&) = delete;

 private:
  vPushContext* m_context = nullptr;  // null while nothing is timed
};

/// Labels the commands recorded during its life, if a graphics debugger is attached or markers are switched on.
class VRENDER_API vPassGPUMarkerScope {
 public:
  /// A null marker labels nothing.
  vPassGPUMarkerScope(vPushContext& context, const vCommandData_PushDebugMarker* marker);
  ~vPassGPUMarkerScope();
  vPassGPUMarkerScope(const vPassGPUMarkerScope&) = delete;
  vPassGPUMarkerScope& operator=(const vPassGPUMarkerScope&) = delete;

 private:
  vPushContext* m_context = nullptr;  // null while nothing is labelled
};

/// What a pass opens at the start of `_ExecutePass`: its profiler scope, its GPU timer while that scope is active, and
/// its debug marker. Frame thread only.
class VRENDER_API vPassExecutionScope {
 public:
  enum class Marker { With, Without };

  vPassExecutionScope(const vPassBase& pass, vPushContext& context, Marker marker = Marker::With);

 private:
  ZUN::Profiler::vProfiler2 m_profile;
  vPassGPUTimerScope m_timer;
  vPassGPUMarkerScope m_marker;
};
