#pragma once

#include <cstdint>

#include "core/vRecyclePool.h"
#include "kernel/vExport.h"
#include "kernel/vSmartPtr.h"

struct vPushContext;

/// Decides which renderables of a scene reach which pass.
///
/// A scene holds its culling systems and calls them on the frame thread: `PreCull` for every request, then `Cull` for
/// every request, then `Prepare`.
class VRENDER_API vCullingSystem : public ZUN::vSmartPtrObject {
 public:
  /// When a scene runs the system among its others. Set it before adding the system to a scene.
  enum class SchedulingOption : uint32_t { First = 0, Last = 1, Middle = 2 };

  /// Forgets everything that the system holds.
  virtual void Clear() = 0;
  /// Returns the push context to go on with: the one given, or one that replaces it for the rest of the frame.
  virtual vRecyclePoolRef<vPushContext> PreCull(vRecyclePoolRef<vPushContext> context);
  /// Tests visibility against the context's culling passes.
  virtual void Cull(vPushContext& context) const = 0;
  /// Pushes what is visible into the passes' display lists.
  virtual void Prepare(vPushContext& context);
  virtual uint64_t GetSizeInBytes() const;

  SchedulingOption GetSchedulingOption() const { return m_schedulingOption; }
  void SetSchedulingOption(SchedulingOption option) { m_schedulingOption = option; }

 private:
  SchedulingOption m_schedulingOption = SchedulingOption::Last;
};
