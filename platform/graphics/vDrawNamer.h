#pragma once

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

}  // namespace vGraphicsCore
