#pragma once

#include "kernel/vExport.h"

namespace ZUN {

/// A part of the engine that the host starts and stops, in reverse order of starting, on the frame thread.
class VRENDER_API vLifeCycleModule {
 public:
  virtual ~vLifeCycleModule() = default;

  virtual bool Initialize() = 0;
  virtual bool Terminate() = 0;
};

}  // namespace ZUN
