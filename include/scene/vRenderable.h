#pragma once

#include <cstdint>

#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"

struct vPushContext;
struct vPushParameters;

/// Anything a node can draw. Reference counted; nodes hold the references.
class VRENDER_API vRenderable : public ZUN::vRefPtrObject {
 public:
  /// Adds the draws of this object, or its ray-tracing instances, to the context's current culling pass. Culling
  /// systems call it on the frame thread.
  virtual void Push(vPushContext& context, const vPushParameters& parameters) const = 0;

  /// A nominal figure for memory statistics, the same on every platform.
  virtual uint64_t GetSizeInBytes() const { return kNominalSize; }

  /// Gives up the ray-tracing structures, which the next ray-tracing push builds again.
  virtual void UnPrepareRT() {}

 protected:
  vRenderable() = default;

 private:
  static constexpr uint64_t kNominalSize = 16;
};
