#pragma once

#include "kernel/vExport.h"
#include "kernel/vLifeCycleModule.h"

/// Creates and destroys the resource manager. The host runs it beside vRendererLifeCycle, and initialises both before
/// it loads the first resource.
class VRENDER_API vResourceManagerLifeCycle : public ZUN::vLifeCycleModule {
 public:
  bool Initialize() override;
  bool Terminate() override;
};
