#pragma once

#include <span>

#include "kernel/vRefPtr.h"
#include "kernel/vTVec.h"

class vPassBase;

/// Tells, once when a runtime is built, of the targets that do not fit the passes that use them: a target that a pass
/// reads and no pass writes, a temporary one read before the layer writes it, a depth target of another size than the
/// colour target. `size` is the render buffer's.
void TellTargetsThatDoNotFit(std::span<const std::span<const ZUN::vRefPtr<vPassBase>>> layers, ZUN::vTVec2<int> size);
