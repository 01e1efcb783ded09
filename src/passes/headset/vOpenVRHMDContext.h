/*
 * A context whose root views follow the headset's poses. The tracking space, projection offset and
 * clip range are fixed at construction and used by each update, which returns m_result if it gets
 * to its end.
 */
#pragma once

#include "passes/headset/TrackingSpace.h"
#include "passes/vPassThroughUnsafeContext.h"

/// See vPassThroughFactory::CreateOpenVRHMDContext. Without poses, the root views stay as they were.
class vOpenVRHMDContext final : public vPassThroughUnsafeContext {
 public:
  vOpenVRHMDContext(const Matrix& trackingToWorld, const ZUN::vVec2d& projectionOffset, const ZUN::vVec2d& clipRange,
                    uint8_t swapchainCount, uint8_t viewCount, bool result);

  bool UpdateRootViews() override;
  Kind GetPassThroughKind() const override { return Kind::PerView; }

 private:
  TrackingSpace m_tracking;
  ZUN::vVec2d m_projectionOffset;
  ZUN::vVec2d m_clipRange;
  bool m_result;
};
