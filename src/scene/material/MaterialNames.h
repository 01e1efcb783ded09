#pragma once

#include <cstdint>

#include "kernel/MurmurHash3.h"

/// The key of a parameter's or a technique's name. Null stands for the empty name.
inline uint32_t HashOf(const char* name) { return ZUN::HashName(name ? name : ""); }
