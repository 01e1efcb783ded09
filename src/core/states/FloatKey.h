#pragma once

#include <bit>
#include <cstdint>

/// What stands for a float in the key of an ordered map, where a NaN would match every other value. Both zeros give 0.
constexpr uint32_t FloatKey(float value) { return value == 0.0f ? 0 : std::bit_cast<uint32_t>(value); }
