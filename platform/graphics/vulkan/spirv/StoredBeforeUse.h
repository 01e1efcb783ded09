#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {

/// Far more than any stage of a few thousand instructions takes, about a tenth of a second where a module makes the
/// search its slowest.
constexpr uint64_t kStoredBeforeUseSteps = uint64_t{1} << 26;

/// By id, the variables of functions, without an initialiser, that every path through their function stores whole (an OpStore
/// to the variable itself) before any other instruction names them: what such a variable held before cannot be read,
/// so it needs no initialiser. Read from the structure of the code alone: a use through an access chain, a call or any
/// other instruction before the whole store, on some path, keeps the variable out, as do words that only happen to
/// equal its id. `code` is a module's functions, in order.
///
/// The module may come from a compiler process that was taken over, and its functions need not be called, so nothing
/// else bounds their size: the search takes at most `steps` (a word looked at, or a variable's state at a block's
/// start or end), and a function that it cannot finish within them keeps every variable out, to start as zero.
std::vector<bool> FindStoredBeforeUse(std::span<const SpirvModule::Instruction> code,
                                    uint64_t steps = kStoredBeforeUseSteps);

}  // namespace gfx
