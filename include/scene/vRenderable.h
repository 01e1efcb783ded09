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

  /// Has the processor fetch what a push of this object reads at `depth` pointers from it, when what it reads at
  /// `depth` − 1 has been fetched. A culling system calls it for the objects it is about to push, deepest first, so
  /// that memory is read ahead of the push. It only reads; the default does nothing.
  virtual void PrefetchPush(uint32_t depth) const { (void)depth; }

 protected:
  vRenderable() = default;

 private:
  static constexpr uint64_t kNominalSize = 16;
};
