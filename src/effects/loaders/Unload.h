#pragma once

#include "kernel/vLog.h"
#include "kernel/vStatus.h"

class vResource;

/// All that unloading does, since resources die with their last reference.
inline vStatus RefuseNullOnUnload(const vResource* resource, const char* message) {
  if (resource) return kStatusOk;
  ZUN::LogDefault(ZUN::kLogWarning, "%s", message);
  return kStatusFail;
}
