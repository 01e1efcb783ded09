#pragma once

#include "frame/vAccelerationStructure.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/vPassBase.h"
#include "passes/vPassRuntimeResource.h"

// What the two ray-tracing pass types share.

/// Logs when the answer is no.
inline bool CanTraceRays(const vPassBase& pass, const char* caller) {
  const vRasterizerManager* device = vRasterizerManager::GetInstance();
  if (vRayTracingProperties properties; device && Succeeded(device->GetRayTracingProperties(properties))) return true;
  ZUN::LogDefault(ZUN::kLogWarning, "%s : the device has no ray tracing, so pass %s does nothing", caller,
                  pass.GetName().GetString());
  return false;
}

/// Null, after a log line, when the resource is missing or of another type. Each pass asks at each frame, and the
/// line is told once until the pass systems change.
inline vAccelerationStructure* StructureOf(const vPassRuntimeResource* resource) {
  vAccelerationStructure* structure = resource ? resource->GetAS() : nullptr;
  if (!structure) TellOnce("Fail to find the AS, cannot build the BVH");
  return structure;
}
