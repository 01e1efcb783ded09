/*
 * Describes texture sampling as a plain value whose defaults are linear filtering, clamping to the
 * edge and no comparison.
 */
#pragma once

#include <array>
#include <compare>
#include <cstdint>

#include "graphics/vCompareFunc.h"
#include "graphics/vHandles.h"

/// How shaders filter a texture.
struct vSampler {
  enum class Filter : uint32_t {
    Nearest,
    Linear,
    None,  ///< As a mip filter: level 0 only.
  };
  enum class Wrap : uint32_t { Repeat, ClampToEdge, ClampToBorder, Mirror, MirrorOnce };
  enum class CompareMode : uint32_t { None, CompareRefToTexture };

  struct Desc {
    std::array<float, 4> borderColor{};
    Wrap wrapU = Wrap::ClampToEdge;
    Wrap wrapV = Wrap::ClampToEdge;
    Wrap wrapW = Wrap::ClampToEdge;
    Filter magFilter = Filter::Linear;
    Filter minFilter = Filter::Linear;
    Filter mipFilter = Filter::Linear;
    float lodBias = 0;
    float minLod = -1000;
    float maxLod = 1000;
    uint32_t maxAnisotropy = 1;
    vCompareFunc compareFunc = vCompareFunc::Never;
    CompareMode compareMode = CompareMode::None;

    // Compares members in the order declared, starting with borderColor. The floats make this a
    // partial ordering: a Desc that holds a NaN is unequal even to itself, and breaks the ordering
    // that a sorted container needs.
    auto operator<=>(const Desc&) const = default;
  };
};
