#pragma once

#include <span>
#include <unordered_set>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {

/// The variables of functions, without an initialiser, that every path through their function stores whole (an OpStore
/// to the variable itself) before any other instruction names them: what such a variable held before cannot be read,
/// so it needs no initialiser. Read from the structure of the code alone: a use through an access chain, a call or any
/// other instruction before the whole store, on some path, keeps the variable out, as do words that only happen to
/// equal its id. `code` is a module's functions, in order.
std::unordered_set<SpirvId> FindStoredBeforeUse(std::span<const SpirvModule::Instruction> code);

}  // namespace gfx
