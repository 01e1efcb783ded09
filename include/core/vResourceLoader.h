#pragma once

#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"
#include "kernel/vStatus.h"

class vResource;

/// Turns files of one resource type into resources. Reference counted: the manager holds one reference for each type
/// that the loader is registered for, and calls it on the thread that asked for the resource.
class VRENDER_API vResourceLoader : public ZUN::vRefPtrObject {
 public:
  vResourceLoader() = default;

  /// Returns a new, unreferenced resource, or null if the file cannot be turned into one. The manager sets its type,
  /// name and path. A loader may ask the manager for other resources meanwhile.
  virtual vResource* Load(const char* path) const = 0;

  /// The counterpart of Load, for hosts. The manager never calls it: resources die with their last reference.
  virtual vStatus Unload(vResource* resource) const = 0;
};
