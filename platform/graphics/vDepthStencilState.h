#pragma once

#include <cstdint>

#include "graphics/vCompareFunc.h"
#include "graphics/vHandles.h"

/// The depth and stencil tests.
struct vDepthStencilState {
  enum class StencilOp : uint32_t { Keep, Zero, Replace, IncrementSat, DecrementSat, Invert, Increment, Decrement };

  struct Face {
    /// Bits of the two masks.
    enum Field : uint32_t {
      kStencilFailOp = 1 << 0,
      kDepthFailOp = 1 << 1,
      kPassOp = 1 << 2,
      kFunc = 1 << 3,
      kWriteMask = 1 << 4,
      kAllFields = (1 << 5) - 1,
    };

    StencilOp stencilFailOp = StencilOp::Keep;
    StencilOp depthFailOp = StencilOp::Keep;
    StencilOp passOp = StencilOp::Keep;
    vCompareFunc func = vCompareFunc::Never;
    uint32_t writeMask = 0;
    uint32_t protectedMask = 0;
    uint32_t definedMask = 0;

    static constexpr Face Default() { return {.func = vCompareFunc::Always, .writeMask = 0xFF}; }
    bool operator==(const Face&) const = default;
  };

  /// Starts all zero, which draws as the default state does.
  struct Desc {
    /// Bits of the two masks.
    enum Field : uint32_t {
      kDepthTest = 1 << 0,
      kDepthWrite = 1 << 1,
      kDepthFunc = 1 << 2,
      kStencilTest = 1 << 3,
      kStencilReadMask = 1 << 4,
      kFrontFace = 1 << 5,
      kBackFace = 1 << 6,
      kStencilRef = 1 << 7,
    };

    bool depthTest = false;
    bool depthWrite = false;
    vCompareFunc depthFunc = vCompareFunc::Never;
    bool stencilTest = false;
    Face frontFace;
    Face backFace;
    uint8_t stencilReadMask = 0;
    uint8_t stencilRef = 0;
    uint32_t protectedMask = 0;  ///< Fields that other states cannot override.
    uint32_t definedMask = 0;    ///< Fields that were given.

    /// Nearer fragments win; no stencil test.
    static constexpr Desc Default() {
      return {.depthTest = true,
              .depthWrite = true,
              .depthFunc = vCompareFunc::Less,
              .frontFace = Face::Default(),
              .backFace = Face::Default(),
              .stencilReadMask = 0xFF};
    }
    constexpr void SetDefault() { *this = Default(); }
    bool operator==(const Desc&) const = default;
  };
};
static_assert(sizeof(vDepthStencilState::Desc) == 80);
