#pragma once

#include <array>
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

  /// The most places that a push reads which `GetPushAddresses` gives.
  static constexpr uint32_t kPushAddressCount = 6;
  /// This object first, unused places null.
  using PushAddresses = std::array<const void*, kPushAddressCount>;

  /// Where a push of this object reads, most of all what lies apart in memory. A culling system keeps them from one
  /// frame's push to the next, and has the processor fetch them all at once ahead of that push: they are only fetched,
  /// never read through, so that addresses that an object's change since has made stale cost nothing but the fetch.
  /// The default gives this object alone.
  virtual void GetPushAddresses(PushAddresses& addresses) const { addresses = {this}; }

 protected:
  vRenderable() = default;

 private:
  static constexpr uint64_t kNominalSize = 16;
};
