/*
 * A context with a matrix set per view, whose update returns the result given at construction,
 * whatever became of the views.
 */
#pragma once

#include "passes/vPassThroughUnsafeContext.h"

/// See vPassThroughFactory::CreateDebugViveContext.
class vDebugViveContext final : public vPassThroughUnsafeContext {
 public:
  vDebugViveContext(uint8_t swapchainCount, uint8_t viewCount, bool result)
      : vPassThroughUnsafeContext(swapchainCount, viewCount), m_result(result) {}

  bool UpdateRootViews() override;
  Kind GetPassThroughKind() const override { return Kind::PerView; }

 private:
  bool m_result;
};
