#include "graphics/vulkan/spirv/StoredBeforeUse.h"

#include <algorithm>
#include <optional>
#include <cstdint>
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

/// A word of a block's instructions that names a tracked variable, by the variable's index.
struct Use {
  uint32_t variable;
  bool isWholeStore;  ///< the pointer of an OpStore
};

struct Block {
  std::span<const Instruction> instructions;  // from its label to its last
  std::vector<size_t> predecessors;
  std::vector<Use> uses;  // in order: every pass reads these alone
};

constexpr uint32_t kNotTracked = UINT32_MAX;

/// The index of each block and of each tracked variable of the function being searched, by id: looked up for every
/// word of the function. One for the module, cleared after each function, so that many small functions do not each pay
/// for the module's ids.
struct IdIndex {
  std::vector<uint32_t> blocks;
  std::vector<uint32_t> variables;

  static uint32_t Find(const std::vector<uint32_t>& index, uint32_t id) {
    return id < index.size() ? index[id] : kNotTracked;
  }
  static void Set(std::vector<uint32_t>& index, uint32_t id, size_t value) {
    if (id >= index.size()) index.resize(size_t{id} + 1, kNotTracked);
    index[id] = static_cast<uint32_t>(value);
  }
};

/// One function's variables and blocks, and what the stores show of them.
class Function {
 public:
  Function(std::span<const Instruction> code, uint64_t& steps, IdIndex& index) : m_steps(steps), m_index(index) {
    ForEachRun(code, spv::OpLabel, spv::OpLabel, [&](std::span<const Instruction> block) {
      // The first of a label's blocks, as a map would keep it.
      if (IdIndex::Find(m_index.blocks, block.front().operands[0]) == kNotTracked) {
        IdIndex::Set(m_index.blocks, block.front().operands[0], m_blocks.size());
        m_labels.push_back(block.front().operands[0]);
      }
      m_blocks.push_back({block, {}});
    });
    if (m_blocks.empty()) return;
    for (const Instruction& instruction : m_blocks.front().instructions) {
      const bool isTracked = instruction.op == spv::OpVariable && instruction.operands.size() == 3 &&
                             instruction.operands[2] == spv::StorageClassFunction &&
                             IdIndex::Find(m_index.variables, instruction.operands[1]) == kNotTracked;
      if (!isTracked) continue;
      IdIndex::Set(m_index.variables, instruction.operands[1], m_variables.size());
      m_variables.push_back(instruction.operands[1]);
    }
    // Each word of a block's last instruction that names a label of the function is taken for an edge to it: a
    // literal of a switch that equals one only adds a path, which can keep a variable out but never lets one in.
    for (size_t index = 0; index < m_blocks.size(); ++index) {
      for (const uint32_t word : m_blocks[index].instructions.back().operands) {
        if (const uint32_t target = IdIndex::Find(m_index.blocks, word); target != kNotTracked)
          m_blocks[target].predecessors.push_back(index);
      }
    }
    if (!m_variables.empty()) {
      for (Block& block : m_blocks) FindUses(block);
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
    for (size_t index = 0; index < m_variables.size(); ++index) {
      if (!isUsedFirst[index]) found.insert(m_variables[index]);
    }
  }

  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  ~Function() {
    for (const SpirvId label : m_labels) m_index.blocks[label] = kNotTracked;
    for (const SpirvId variable : m_variables) m_index.variables[variable] = kNotTracked;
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

  /// Each word of the block's instructions that names a tracked variable, but their definitions.
  void FindUses(Block& block) const {
    for (const Instruction& instruction : block.instructions) {
      if (instruction.op == spv::OpVariable) continue;  // the definitions
      for (size_t position = 0; position < instruction.operands.size(); ++position) {
        const uint32_t variable = IdIndex::Find(m_index.variables, instruction.operands[position]);
        if (variable == kNotTracked) continue;
        block.uses.push_back({variable, instruction.op == spv::OpStore && position == 0});
      }
    }
  }

  /// Runs through a block's uses from what is stored at its start; marks each variable that an instruction names
  /// before it is stored whole.
  static void Pass(const Block& block, Stored& stored, std::vector<bool>* isUsedFirst) {
    for (const Use& use : block.uses) {
      if (stored[use.variable]) continue;
      if (use.isWholeStore) {
        stored[use.variable] = true;
      } else if (isUsedFirst) {
        (*isUsedFirst)[use.variable] = true;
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
  IdIndex& m_index;
  std::vector<Block> m_blocks;  // the entry block first
  std::vector<SpirvId> m_labels;
  std::vector<SpirvId> m_variables;  // by their index
};

}  // namespace

std::unordered_set<SpirvId> FindStoredBeforeUse(std::span<const SpirvModule::Instruction> code, uint64_t steps) {
  std::unordered_set<SpirvId> found;
  IdIndex index;
  ForEachRun(code, spv::OpFunction, spv::OpFunctionEnd,
             [&](std::span<const Instruction> function) { Function(function, steps, index).Collect(found); });
  return found;
}

}  // namespace gfx
