#pragma once

#include <cstdint>

/// The test of a depth, stencil or shadow comparison.
enum class vCompareFunc : uint32_t { Never, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Always };
