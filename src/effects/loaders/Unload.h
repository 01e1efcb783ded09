#pragma once

#include "kernel/vLog.h"
#include "kernel/vStatus.h"

class vResource;

/// All that unloading does, since resources die with their last reference.
inline vStatus RefuseNullOnUnload(const vResource* resource, const char* loader, const char* what) {
  if (resource) return kStatusOk;
  ZUN::LogDefault(ZUN::kLogWarning, "%s::Unload : trying to delete NULL %s", loader, what);
  return kStatusFail;
}
