#pragma once

#include <cstdint>

#include "effects/vEffectParameter.h"
#include "kernel/vString.h"
#include "kernel/vTVec.h"

/// One uniform as a file declares it, before it has a place in a block.
struct UniformDesc {
  ZUN::vString name;
  vEffectParameter::Type type = vEffectParameter::Type::Int;
  const void* value = nullptr;   ///< The default value, laid out as in the block; not owned. Null means zeros.
  ZUN::vString semantic;         ///< Empty for a parameter that the user sets.
  ZUN::vString userTypeName;     ///< The structure's name when `type` is `Struct`.
  uint32_t arraySize = 0;        ///< 0 and 1 both mean a single value.
  ZUN::vTVec3<float> uiRange{};  ///< Minimum, maximum and step for a user interface.
  vEffectParameter::SecondaryType secondaryType = vEffectParameter::SecondaryType::Value;
};
