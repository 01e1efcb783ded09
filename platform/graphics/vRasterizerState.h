#pragma once

#include <cstdint>

#include "graphics/vHandles.h"

/// How primitives become fragments.
struct vRasterizerState {
  enum class FillMode : uint32_t { Wireframe, Solid };
  enum class CullMode : uint32_t { None, Front, Back };
  enum class ShadingRate : uint32_t { e2x2, e4x4 };

  /// Starts all zero, which draws as the default state does.
  struct Desc {
    /// Bits of the two masks.
    enum Field : uint32_t {
      kFillMode = 1 << 0,
      kCullMode = 1 << 1,
      kFrontCCW = 1 << 2,
      kDepthBias = 1 << 3,
      kDepthBiasClamp = 1 << 4,
      kDepthSlopeFactor = 1 << 5,
      kDepthClip = 1 << 6,
      kScissor = 1 << 7,
      kMultisample = 1 << 8,
      kSampleShading = 1 << 9,
      kPolygonSmooth = 1 << 10,
      kLineSmooth = 1 << 11,
      kLineWidth = 1 << 12,
      kLineStipple = 1 << 13,
      kLineStippleFactor = 1 << 14,
      kLineStipplePattern = 1 << 15,
      kRepresentativeFragmentTest = 1 << 16,
      kConservative = 1 << 17,
      kVariableRateShading = 1 << 18,
      kShadingRate = 1 << 19,
    };

    int32_t lineStippleFactor = 0;
    uint32_t lineStipplePattern : 16 = 0;
    FillMode fillMode : 1 = FillMode::Wireframe;
    CullMode cullMode : 2 = CullMode::None;
    bool frontCCW : 1 = false;
    bool depthClip : 1 = false;  ///< False: depth is clamped instead.
    bool scissor : 1 = false;
    bool multisample : 1 = false;
    bool sampleShading : 1 = false;
    bool variableRateShading : 1 = false;
    ShadingRate shadingRate : 1 = ShadingRate::e2x2;
    bool polygonSmooth : 1 = false;
    bool lineSmooth : 1 = false;
    bool lineStipple : 1 = false;
    bool representativeFragmentTest : 1 = false;
    bool conservative : 1 = false;
    bool reserved : 1 = false;
    float depthBias = 0;
    float depthBiasClamp = 0;
    float depthSlopeFactor = 0;
    float lineWidth = 0;
    uint32_t protectedMask = 0;  ///< Fields that other states cannot override.
    uint32_t definedMask = 0;    ///< Fields that were given.

    /// Solid, with counter-clockwise front faces and back faces culled.
    static constexpr Desc Default() {
      Desc desc;
      desc.fillMode = FillMode::Solid;
      desc.cullMode = CullMode::Back;
      desc.frontCCW = true;
      desc.lineWidth = 1;
      return desc;
    }
    constexpr void SetDefault() { *this = Default(); }
    bool operator==(const Desc&) const = default;
  };
};
static_assert(sizeof(vRasterizerState::Desc) == 32);
