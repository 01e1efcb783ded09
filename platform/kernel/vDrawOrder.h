#pragma once

#include "kernel/vExport.h"

namespace ZUN {

/// While on, unsorted passes draw in the order that the host's culling system gives each draw, and not in the order
/// of pushing. It starts off. Change it between frames.
VRENDER_API void ActivateDrawOrder(bool activate);
VRENDER_API bool IsDrawOrderActivated();

}  // namespace ZUN
