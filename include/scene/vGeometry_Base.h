#pragma once

#include <cstdint>
#include <memory>

#include "graphics/vHandles.h"
#include "kernel/vArray.h"
#include "kernel/vHandle.h"
#include "kernel/vSmartPtr.h"
#include "scene/vRenderable.h"

class vMaterial;
class vPrimitive;
struct vPacket;

/// A renderable made of groups of primitives, each drawn with one material. It knows how to push such a group.
class VRENDER_API vGeometry_Base : public vRenderable {
 public:
  /// One ray-tracing instance for each primitive of a group. Destroying it takes them out of their structures.
  struct InstanceHandles;

  /// Owns the instances of a group. They belong to that very group, so a copy starts with none.
  struct Instances {
    Instances() = default;
    Instances(const Instances&) {}
    Instances(Instances&&) = default;
    Instances& operator=(const Instances&) { return *this = Instances(); }
    Instances& operator=(Instances&&) = default;

    /// Null until the group's first ray-tracing push. Never shared; this pointer type needs no complete class.
    std::shared_ptr<InstanceHandles> handles;
  };

  struct PrimitiveGroup {
    ZUN::vSmartPtr<vMaterial> material;
    handletd<vStatesOverride> stateOverride{};
    handletd<vRstAction> rasterizerAction{};
    /// Not owned. The first empty slot ends the group.
    vArray<handlep<vPrimitive>> primitives{ZUN::PartsAllocator()};
    mutable Instances instances;
    /// These two go into the sort key.
    uint32_t geometryId = 0;
    uint8_t priority = 0;
  };

  /// A coarser stand-in for all groups of its filter.
  struct LODGroup : PrimitiveGroup {
    /// The error metric from which on this level may be chosen.
    float sag = 0.0f;
  };

  /// Goes into every sort key of this geometry. Only the low 30 bits are kept.
  uint32_t GetSortGroup() const { return m_sortGroup; }
  void SetSortGroup(uint32_t sortGroup) { m_sortGroup = sortGroup & kSortGroupMask; }

 protected:
  vGeometry_Base() = default;

  /// Pushes the group's draws or, if the parameters ask for that, its ray-tracing instances. `packet` carries the
  /// world matrix in and is used as scratch. The index has no effect.
  void PushGroup(vPushContext& context, const vPushParameters& parameters, uint32_t index, vPacket& packet,
                 const PrimitiveGroup& group) const;

 private:
  static constexpr uint32_t kSortGroupMask = (1u << 30) - 1;

  uint32_t m_sortGroup = 0;
};
