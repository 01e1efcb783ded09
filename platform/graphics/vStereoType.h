#pragma once

#include <cstdint>

/// Which picture of a back buffer is meant. The left eye's picture is also the mono one.
namespace vStereoType {
enum class Type : uint8_t { Mono, Left, Right };
using enum Type;
}  // namespace vStereoType
