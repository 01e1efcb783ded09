#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a client effect may reach before its reader looks at what it says. No effect that we know of comes near
// these; each keeps a hostile file from costing the host more than a moment and a few megabytes. They are checked as
// soon as the reader sees the count, and the file is refused there. docs/effects.md gives them to effect authors.

namespace client_limits {

/// Of a client effect's file. The largest that we ship has under 1 KB.
inline constexpr uint64_t kMaxFileBytes = 256 << 10;
/// Of each shader source that a client effect names. The largest that we ship has under 5 KB.
inline constexpr uint64_t kMaxSourceBytes = 256 << 10;
/// Of a file. Ours have at most 3.
inline constexpr size_t kMaxTechniques = 16;
/// Of all the techniques of a file. Ours have at most 2.
inline constexpr size_t kMaxPasses = 64;
/// Of one pass. Ours have at most 16.
inline constexpr size_t kMaxMacros = 256;
/// How deep macros may name macros that name macros, counting the first.
inline constexpr size_t kMaxMacroNesting = 64;

/// Why a client's shader source of that many bytes is refused.
inline std::string DescribeOversizedSource(std::string_view name, uint64_t bytes) {
  return "Shader " + std::string(name) + " has " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(kMaxSourceBytes) + " that a client's shader source may have";
}

}  // namespace client_limits
