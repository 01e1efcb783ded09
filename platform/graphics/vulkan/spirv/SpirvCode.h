#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include <glslang/SPIRV/spirv.hpp>

#include "kernel/vSaturatingCount.h"

/// A module's functions as the host's weighing of client code reads them (SpirvCodeCost.h): what the module says of
/// each id, and each function's instructions and blocks, which the reading of loop counters (LoopTrips.h) shares.
namespace gfx::spirv_code {

using Operands = std::span<const uint32_t>;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

/// What the module says of one id. Its fields are grouped by width, which leaves no padding between them: the weighing
/// keeps one for every id of the module, and walks them for every instruction.
struct Id {
  spv::Op definedBy = spv::OpNop;
  uint32_t type = 0;  ///< of a value
  // Of a type:
  uint32_t columns = 1;  ///< of a matrix
  uint32_t width = 0;    ///< of a number, or of a vector's
  uint32_t pointee = 0;  ///< of a pointer type
  // Of a variable:
  uint32_t storage = kNone;
  // Of a label or a function:
  uint32_t index = kNone;
  // Of a type:
  bool isFloat = false;  ///< of a float, or of a vector or matrix of them
  bool isSigned = false;
  bool isStruct = false;
  // Of a constant:
  bool isConstant = false;           ///< a number of OpConstant
  bool isConstantComposite = false;  ///< of OpConstantComposite
  // Of a variable:
  bool escapes = false;  ///< a variable of a function whose pointer is used otherwise than to load or store
  // Of a type:
  uint64_t scalars = 1;   ///< of a number, a vector or a matrix
  uint64_t all = 0;       ///< scalars, those in arrays and structures included
  uint64_t inArrays = 0;  ///< scalars that lie in arrays
  uint64_t members = 1;   ///< what the device splits a structure into
  // Of a constant:
  uint64_t value = 0;
  /// Of a value, and of a variable the last value stored in it: the integer arithmetic that makes it, one operation
  /// after another, in the module's order.
  uint64_t run = 0;
};

struct Instruction {
  spv::Op op;
  uint32_t result = 0;  ///< of one that makes a value, 0 for one that does not
  Operands operands;
  /// What it weighs each time that it runs outside every branch, and the branches that it makes.
  uint64_t plain = 0;
  uint64_t branches = 0;
};

struct Block {
  uint32_t label = 0;
  uint32_t first = 0, end = 0;  ///< of the function's instructions
  std::vector<uint32_t> successors;
  std::vector<uint32_t> predecessors;
  spv::Op merge = spv::OpNop;  ///< OpSelectionMerge or OpLoopMerge, of a header
  uint32_t mergeBlock = kNone, continueBlock = kNone;
  uint32_t mergeOf = kNone;  ///< the header whose merge it is
  // Found by the weighing:
  uint32_t order = kNone;  ///< in reverse post-order, kNone where no path from the entry reaches it
  uint32_t dominator = kNone;
  uint32_t inner = kNone;  ///< the innermost header whose construct holds it
  uint64_t depth = 0;      ///< of a header: the constructs that hold its own blocks, its own included
  uint64_t times = 1;      ///< of a header: that its own blocks run, the turns of its loops multiplied
};

struct Call {
  uint32_t callee;  ///< an id
  uint64_t nesting;
  uint64_t times;
};

struct Function {
  uint32_t id = 0;
  std::span<const Instruction> code;  ///< of the module's
  size_t firstInstruction = 0;
  std::vector<Block> blocks;
  uint64_t plainCost = 0;  ///< of every instruction once
  uint64_t ownCost = 0;
  uint64_t ownBranches = 0;
  std::vector<Call> calls;
  enum class State { Unweighed, Weighing, Weighed } state = State::Unweighed;
  uint64_t cost = 0;
  uint64_t branches = 0;
  uint32_t depth = 0;
  uint64_t ownNesting = 0;  ///< of its deepest construct
  uint64_t nesting = 0;     ///< with the constructs of its calls inside those around them
};

/// The steps that reading a module may take: hostile words could otherwise make it take any number.
class StepBudget {
 public:
  explicit StepBudget(uint64_t limit = 0) : m_limit(limit) {}
  /// Takes `count` steps; false once more have been taken than the budget holds.
  bool Take(uint64_t count = 1) {
    m_taken = ZUN::SaturatingAdd(m_taken, count);
    return !IsSpent();
  }
  bool IsSpent() const { return m_taken > m_limit; }
  uint64_t Taken() const { return m_taken; }

 private:
  uint64_t m_limit;
  uint64_t m_taken = 0;
};

/// The id `id` of `ids`, or one that the module says nothing of where it lies past them.
inline const Id& IdAt(std::span<const Id> ids, uint32_t id) {
  static const Id s_unknown;
  return id < ids.size() ? ids[id] : s_unknown;
}

/// Whether the construct of `header` holds `block`, or is it.
inline bool IsInside(const Function& function, uint32_t block, uint32_t header, StepBudget& steps) {
  for (uint32_t construct = block; construct != kNone && steps.Take(); construct = function.blocks[construct].inner) {
    if (construct == header) return true;
  }
  return false;
}

}  // namespace gfx::spirv_code
