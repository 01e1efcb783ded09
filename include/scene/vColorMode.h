#pragma once

#include <cstdint>

#include "kernel/vEnumRegistry.h"

/// How a pass takes the colours of materials and textures.
struct vColorMode {
  enum Type : uint32_t {
    Linear,  ///< as they are
    SRGB,    ///< as sRGB, which is decoded for the shaders
  };
};

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vColorMode::Type>& names);
