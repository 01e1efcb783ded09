#pragma once

#include <cstdint>

#include "kernel/vEnumRegistry.h"

/// How a pass orders its draws.
struct vSortOrder {
  enum Type : uint8_t { FrontToBack, BackToFront, StateSort, None };
};

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vSortOrder::Type>& names);
