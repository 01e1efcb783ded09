#pragma once

#include "kernel/vExport.h"
#include "kernel/vLifeCycleModule.h"

/// Starts and stops the engine's services: profiler, shader builder, effect loader and the caches behind them.
///
/// The host calls both operations on its own thread, outside any frame. `Initialize` needs a running back-end and a
/// resource manager that finds the configuration and the schemas.
class VRENDER_API vRendererLifeCycle : public ZUN::vLifeCycleModule {
 public:
  /// False when the shader builder or the effect loader could not be created; the other services start all the same.
  bool Initialize() override;
  /// Waits for the last frame. Every step runs; false when there was no shader builder or effect loader to destroy.
  bool Terminate() override;
};
