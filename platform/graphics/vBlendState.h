#pragma once

#include <array>
#include <cstdint>

#include "graphics/vHandles.h"

/// How fragments combine with what the colour targets hold.
struct vBlendState {
  static constexpr uint32_t kMaxRenderTargets = 8;

  // clang-format off
  enum class Factor : uint32_t {
    Zero, One, SrcColor, OneMinusSrcColor, SrcAlpha, OneMinusSrcAlpha, DstColor, OneMinusDstColor, DstAlpha,
    OneMinusDstAlpha, ConstFactor, OneMinusConstFactor, Src1Color, OneMinusSrc1Color, Src1Alpha, OneMinusSrc1Alpha,
  };
  enum class Op : uint32_t { Add, Subtract, RevSubtract, Min, Max };
  enum class LogicOp : uint32_t {
    Clear, Set, Copy, CopyInverted, Noop, Invert, And, NAnd, Or, NOr, XOr, Equiv, AndReverse, OrReverse, OrInverted,
  };
  // clang-format on
  enum WriteMask : uint32_t {
    WriteNone = 0,
    WriteRed = 1,
    WriteGreen = 2,
    WriteBlue = 4,
    WriteAlpha = 8,
    WriteAll = 15
  };

  struct RenderTarget {
    /// Bits of the two masks.
    enum Field : uint32_t {
      kColorWriteMask = 1 << 0,
      kBlendEnable = 1 << 1,
      kLogicOpEnable = 1 << 2,
      kColorSrcFactor = 1 << 3,
      kColorDstFactor = 1 << 4,
      kColorOp = 1 << 5,
      kAlphaSrcFactor = 1 << 6,
      kAlphaDstFactor = 1 << 7,
      kAlphaOp = 1 << 8,
      kLogicOp = 1 << 9,
      kAllFields = (1 << 10) - 1,
    };

    uint32_t colorWriteMask = WriteNone;
    bool blendEnable = false;
    bool logicOpEnable = false;
    Factor colorSrcFactor = Factor::Zero;
    Factor colorDstFactor = Factor::Zero;
    Op colorOp = Op::Add;
    Factor alphaSrcFactor = Factor::Zero;
    Factor alphaDstFactor = Factor::Zero;
    Op alphaOp = Op::Add;
    LogicOp logicOp = LogicOp::Clear;
    uint32_t protectedMask = 0;
    uint32_t definedMask = 0;

    /// Writes every channel, unblended.
    static constexpr RenderTarget Default() {
      return {.colorWriteMask = WriteAll,
              .colorSrcFactor = Factor::One,
              .alphaSrcFactor = Factor::One,
              .logicOp = LogicOp::Copy};
    }
    bool operator==(const RenderTarget&) const = default;
  };

  /// Starts all zero, which draws as the default state does.
  struct Desc {
    /// Bits of the two masks.
    enum Field : uint32_t { kAlphaToCoverage = 1 << 0, kSeparateBlend = 1 << 1, kRenderTargets = 1 << 2 };
    static constexpr uint32_t RenderTargetField(uint32_t index) { return 1u << (index + 3); }

    bool alphaToCoverage = false;
    bool separateBlend = false;  ///< False: a single record in use serves every colour target.
    std::array<RenderTarget, kMaxRenderTargets> renderTargets{};
    uint8_t renderTargetCount = 0;  ///< Records in use. Targets without one get the default record.
    uint32_t protectedMask = 0;     ///< Fields that other states cannot override.
    uint32_t definedMask = 0;       ///< Fields that were given.

    static constexpr Desc Default() {
      Desc desc;
      desc.renderTargets.fill(RenderTarget::Default());
      return desc;
    }
    constexpr void SetDefault() { *this = Default(); }
    bool operator==(const Desc&) const = default;
  };
};
static_assert(sizeof(vBlendState::Desc) == 368);
