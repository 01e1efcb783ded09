#pragma once

#include <cstdint>
#include <span>

namespace gfx {

class ParsedModule;

/// The bytes of a stage's own variables, of the Function and Private storage classes, added up: each invocation holds
/// them all. A stage of a few lines can declare gigabytes of them, which the device's compiler then works on in the
/// host. Arrays of unknown length count as none; a module that cannot be read counts as nothing.
uint64_t CountOwnVariableBytes(std::span<const uint32_t> words);
/// The same of a module that the host read (FunctionMatch.h), whose instructions it walks rather than the words.
uint64_t CountOwnVariableBytes(const ParsedModule& module);

}  // namespace gfx
