#include "graphics/vulkan/spirv/StoredBeforeUse.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;
/// Of each variable of a function, by its index there, whether it has been stored whole: a row of BitRows.
using Stored = std::span<uint64_t>;
constexpr size_t kBitsPerWord = 64;

bool IsSet(std::span<const uint64_t> bits, size_t bit) { return (bits[bit / kBitsPerWord] >> (bit % kBitsPerWord)) & 1; }
void Set(Stored bits, size_t bit) { bits[bit / kBitsPerWord] |= uint64_t{1} << (bit % kBitsPerWord); }

/// Rows of bits of one width, in one allocation, each row whole words. Bits past the width keep the value that the
/// rows started with, or what combining rows makes of it.
class BitRows {
 public:
  BitRows(size_t rows, size_t width, bool value)
      : m_words((width + kBitsPerWord - 1) / kBitsPerWord), m_bits(rows * m_words, value ? ~uint64_t{0} : 0) {}
  Stored operator[](size_t row) { return Stored(m_bits).subspan(row * m_words, m_words); }
  std::span<const uint64_t> operator[](size_t row) const {
    return std::span<const uint64_t>(m_bits).subspan(row * m_words, m_words);
  }

 private:
  size_t m_words;
  std::vector<uint64_t> m_bits;
};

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
  size_t firstUse = 0, endUse = 0;  // of the function's: every pass reads these alone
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
    std::optional<BitRows> entries = StoredAtEntries();
    if (!entries || !Spend()) return;
    std::vector<bool> isUsedFirst(m_variables.size());
    for (size_t index = 0; index < m_blocks.size(); ++index) Pass(m_blocks[index], (*entries)[index], &isUsedFirst);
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
  std::optional<BitRows> StoredAtEntries() {
    if (!Spend()) return std::nullopt;  // the first pass, before its memory is taken
    BitRows entries(m_blocks.size(), m_variables.size(), true);
    BitRows exits(m_blocks.size(), m_variables.size(), true);
    std::ranges::fill(entries[0], 0);
    // Each block's in turn; the entry block's start is nothing, any other's everything, narrowed by what comes in.
    BitRows scratch(2, m_variables.size(), false);
    const Stored entry = scratch[0], exit = scratch[1];
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t index = 0; index < m_blocks.size(); ++index) {
        std::ranges::fill(entry, index == 0 ? 0 : ~uint64_t{0});
        for (const size_t predecessor : m_blocks[index].predecessors) {
          std::ranges::transform(entry, exits[predecessor], entry.begin(), std::bit_and<>());
        }
        std::ranges::copy(entry, exit.begin());
        Pass(m_blocks[index], exit, nullptr);
        if (std::ranges::equal(exit, exits[index]) && std::ranges::equal(entry, entries[index])) continue;
        changed = true;
        std::ranges::copy(entry, entries[index].begin());
        std::ranges::copy(exit, exits[index].begin());
      }
      if (changed && !Spend()) return std::nullopt;
    }
    return entries;
  }

  /// Each word of the block's instructions that names a tracked variable, but their definitions.
  void FindUses(Block& block) {
    block.firstUse = m_uses.size();
    for (const Instruction& instruction : block.instructions) {
      if (instruction.op == spv::OpVariable) continue;  // the definitions
      for (size_t position = 0; position < instruction.operands.size(); ++position) {
        const uint32_t variable = IdIndex::Find(m_index.variables, instruction.operands[position]);
        if (variable == kNotTracked) continue;
        m_uses.push_back({variable, instruction.op == spv::OpStore && position == 0});
      }
    }
    block.endUse = m_uses.size();
  }

  /// Runs through a block's uses from what is stored at its start; marks each variable that an instruction names
  /// before it is stored whole.
  void Pass(const Block& block, Stored stored, std::vector<bool>* isUsedFirst) const {
    for (const Use& use : std::span(m_uses).subspan(block.firstUse, block.endUse - block.firstUse)) {
      if (IsSet(stored, use.variable)) continue;
      if (use.isWholeStore) {
        Set(stored, use.variable);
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
  std::vector<Use> m_uses;           // of every block, in order
};

}  // namespace

std::unordered_set<SpirvId> FindStoredBeforeUse(std::span<const SpirvModule::Instruction> code, uint64_t steps) {
  std::unordered_set<SpirvId> found;
  // Room for every label and variable, ahead, so that it does not grow id by id.
  SpirvId largest = 0;
  for (const Instruction& instruction : code) {
    const bool defines = instruction.op == spv::OpLabel || instruction.op == spv::OpVariable;
    const size_t result = instruction.op == spv::OpLabel ? 0 : 1;
    if (defines && instruction.operands.size() > result) largest = std::max(largest, instruction.operands[result]);
  }
  IdIndex index{.blocks = std::vector<uint32_t>(size_t{largest} + 1, kNotTracked),
                .variables = std::vector<uint32_t>(size_t{largest} + 1, kNotTracked)};
  ForEachRun(code, spv::OpFunction, spv::OpFunctionEnd,
             [&](std::span<const Instruction> function) { Function(function, steps, index).Collect(found); });
  return found;
}

}  // namespace gfx
