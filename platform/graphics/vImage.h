#pragma once

#include <cstdint>

#include "graphics/vHandles.h"

/// One mip level of a texture, as shaders load from it and store to it. It keeps the texture's memory alive.
struct vImage {
  struct Desc {
    enum class Access : uint32_t { Disabled, ReadOnly, ReadWrite, WriteOnly };
    static constexpr uint16_t kAllLayers = 0xFFFF;

    handletd<vTexture> texture{};
    Access access = Access::ReadWrite;
    uint16_t mipLevel = 0;
    uint16_t layer = kAllLayers;
  };
};
