#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/vExport.h"

namespace ZUN {

VRENDER_API uint32_t MurmurHash3_x86_32(const void* data, size_t length, uint32_t seed);
/// The first 64 bits of the x86 128-bit hash.
VRENDER_API uint64_t MurmurHash3_x86_64(const void* data, size_t length, uint32_t seed);

/// The identifier of a name: of a pass type, a resource, a parameter, a technique, a shader option.
inline uint32_t HashName(std::string_view name) { return MurmurHash3_x86_32(name.data(), name.size(), 0); }

}  // namespace ZUN
