#include "graphics/vulkan/spirv/StoredBeforeUse.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;
/// Of each variable of a function, by its index there, whether it has been stored whole.
using Stored = std::vector<bool>;

/// Calls `visit` with each run of `code` that starts at an instruction `first` and ends before the next `stop`.
template <class Visit>
void ForEachRun(std::span<const Instruction> code, spv::Op first, spv::Op stop, Visit visit) {
  for (size_t at = 0; at < code.size();) {
    if (code[at].op != first) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (++at < code.size() && code[at].op != stop) {}
    visit(code.subspan(start, at - start));
  }
}

struct Block {
  std::span<const Instruction> instructions;  // from its label to its last
  std::vector<size_t> predecessors;
};

/// One function's variables and blocks, and what the stores show of them.
class Function {
 public:
  Function(std::span<const Instruction> code, uint64_t& steps) : m_steps(steps) {
    ForEachRun(code, spv::OpLabel, spv::OpLabel, [&](std::span<const Instruction> block) {
      m_blockOf.emplace(block.front().operands[0], m_blocks.size());
      m_blocks.push_back({block, {}});
    });
    if (m_blocks.empty()) return;
    for (const Instruction& instruction : m_blocks.front().instructions) {
      const bool isTracked = instruction.op == spv::OpVariable && instruction.operands.size() == 3 &&
                             instruction.operands[2] == spv::StorageClassFunction;
      if (isTracked) m_variables.emplace(instruction.operands[1], m_variables.size());
    }
    // Each word of a block's last instruction that names a label of the function is taken for an edge to it: a
    // literal of a switch that equals one only adds a path, which can keep a variable out but never lets one in.
    for (size_t index = 0; index < m_blocks.size(); ++index) {
      for (const uint32_t word : m_blocks[index].instructions.back().operands) {
        if (const auto target = m_blockOf.find(word); target != m_blockOf.end())
          m_blocks[target->second].predecessors.push_back(index);
      }
    }
    uint64_t edges = 0;
    for (const Block& block : m_blocks) edges += block.predecessors.size();
    uint64_t words = 0;
    for (const Instruction& instruction : code) words += 1 + instruction.operands.size();
    m_passSteps = words + (m_blocks.size() + edges) * m_variables.size();
  }

  /// Those of its variables that are stored whole before any other use.
  void Collect(std::unordered_set<SpirvId>& found) {
    if (m_variables.empty()) return;
    const std::optional<std::vector<Stored>> entries = StoredAtEntries();
    if (!entries || !Spend()) return;
    std::vector<bool> isUsedFirst(m_variables.size());
    for (size_t index = 0; index < m_blocks.size(); ++index) {
      Stored stored = (*entries)[index];
      Pass(m_blocks[index], stored, &isUsedFirst);
    }
    for (const auto& [variable, index] : m_variables) {
      if (!isUsedFirst[index]) found.insert(variable);
    }
  }

 private:
  /// What is stored whole on every path to each block's start: the entry block has nothing, and every other block what
  /// all the blocks before it hold at their ends, found by narrowing from everything until nothing changes. A block
  /// that no path reaches keeps everything. Nothing, where the steps run out first.
  std::optional<std::vector<Stored>> StoredAtEntries() {
    if (!Spend()) return std::nullopt;  // the first pass, before its memory is taken
    const Stored everything(m_variables.size(), true);
    std::vector<Stored> entries(m_blocks.size(), everything);
    std::vector<Stored> exits(m_blocks.size(), everything);
    entries[0] = Stored(m_variables.size(), false);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t index = 0; index < m_blocks.size(); ++index) {
        Stored entry = index == 0 ? entries[0] : everything;
        for (const size_t predecessor : m_blocks[index].predecessors) {
          for (size_t bit = 0; bit < entry.size(); ++bit) entry[bit] = entry[bit] && exits[predecessor][bit];
        }
        Stored exit = entry;
        Pass(m_blocks[index], exit, nullptr);
        if (exit != exits[index] || entry != entries[index]) changed = true;
        entries[index] = std::move(entry);
        exits[index] = std::move(exit);
      }
      if (changed && !Spend()) return std::nullopt;
    }
    return entries;
  }

  /// Runs through a block's instructions from what is stored at its start; marks each variable that an instruction
  /// names before it is stored whole.
  void Pass(const Block& block, Stored& stored, std::vector<bool>* isUsedFirst) const {
    for (const Instruction& instruction : block.instructions) {
      if (instruction.op == spv::OpVariable) continue;  // the definitions
      for (size_t position = 0; position < instruction.operands.size(); ++position) {
        const auto variable = m_variables.find(instruction.operands[position]);
        if (variable == m_variables.end() || stored[variable->second]) continue;
        if (instruction.op == spv::OpStore && position == 0) {
          stored[variable->second] = true;
        } else if (isUsedFirst) {
          (*isUsedFirst)[variable->second] = true;
        }
      }
    }
  }

  /// Takes the steps of one pass over the function from what is left, where that is enough.
  bool Spend() {
    if (m_passSteps > m_steps) {
      m_steps = 0;
      return false;
    }
    m_steps -= m_passSteps;
    return true;
  }

  uint64_t& m_steps;  // left for the module
  uint64_t m_passSteps = 0;
  std::vector<Block> m_blocks;  // the entry block first
  std::unordered_map<SpirvId, size_t> m_blockOf;
  std::unordered_map<SpirvId, size_t> m_variables;
};

}  // namespace

std::unordered_set<SpirvId> FindStoredBeforeUse(std::span<const SpirvModule::Instruction> code, uint64_t steps) {
  std::unordered_set<SpirvId> found;
  ForEachRun(code, spv::OpFunction, spv::OpFunctionEnd,
             [&](std::span<const Instruction> function) { Function(function, steps).Collect(found); });
  return found;
}

}  // namespace gfx
