#pragma once

#include <cstdint>
#include <string>

#include "kernel/vExport.h"

struct vxRenderState;

namespace vGraphicsCore {

/// Tells what a draw draws, a material say, from the state that it was recorded with. The back-end asks only when it
/// turns a draw down, so that naming costs nothing while all is well.
class VRENDER_API vDrawNamer {
 public:
  /// "" when the state is none of those it recorded.
  virtual std::string NameDraw(const vxRenderState& state) const = 0;

 protected:
  ~vDrawNamer() = default;
};

/// Tells what the hit groups of a ray-tracing program trace, materials say, by their index in its description's
/// `hitGroups`. The back-end asks only when it turns a group down.
class VRENDER_API vHitGroupNamer {
 public:
  /// "" when the index is none of the groups that it gave.
  virtual std::string NameHitGroup(uint32_t index) const = 0;

 protected:
  ~vHitGroupNamer() = default;
};

}  // namespace vGraphicsCore
