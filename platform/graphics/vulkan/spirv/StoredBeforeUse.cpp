#include "graphics/vulkan/spirv/StoredBeforeUse.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;
/// Of each variable of a function, by its index there, whether it has been stored whole: a row of BitRows.
using Stored = std::span<uint64_t>;
constexpr size_t kBitsPerWord = 64;

bool IsSet(std::span<const uint64_t> bits, size_t bit) { return (bits[bit / kBitsPerWord] >> (bit % kBitsPerWord)) & 1; }
void Set(Stored bits, size_t bit) { bits[bit / kBitsPerWord] |= uint64_t{1} << (bit % kBitsPerWord); }

/// Rows of bits of one width, each row whole words, in memory that the search keeps from function to function. Bits
/// past the width keep the value that the rows started with, or what combining rows makes of it.
class BitRows {
 public:
  BitRows(std::vector<uint64_t>& bits, size_t rows, size_t width, bool value)
      : m_words((width + kBitsPerWord - 1) / kBitsPerWord), m_bits(bits) {
    m_bits.assign(rows * m_words, value ? ~uint64_t{0} : 0);
  }
  Stored operator[](size_t row) { return Stored(m_bits).subspan(row * m_words, m_words); }
  std::span<const uint64_t> operator[](size_t row) const {
    return std::span<const uint64_t>(m_bits).subspan(row * m_words, m_words);
  }

 private:
  size_t m_words;
  std::vector<uint64_t>& m_bits;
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

/// Each block's predecessors and uses are runs of the function's arrays: every pass reads these alone.
struct Block {
  std::span<const Instruction> instructions;  // from its label to its last
  size_t firstPredecessor = 0, endPredecessor = 0;
  size_t firstUse = 0, endUse = 0;
};

/// An edge from the block `from` to the block `to`, by their indices.
struct Edge {
  uint32_t to, from;
};

constexpr uint32_t kNotTracked = UINT32_MAX;

/// What the search of one function holds, kept for the next so that many small functions do not each allocate: the
/// index of each block and of each tracked variable by id, looked up for every word, cleared after each function; and
/// the function's arrays, emptied.
struct Scratch {
  std::vector<uint32_t> blockIndex;
  std::vector<uint32_t> variableIndex;
  std::vector<Block> blocks;  // the entry block first
  std::vector<SpirvId> labels;
  std::vector<SpirvId> variables;  // by their index
  std::vector<Use> uses;           // of every block, in order
  std::vector<Edge> edges;
  std::vector<uint32_t> predecessors;  // of every block, in order
  std::vector<uint64_t> entries, exits, pass;
  std::vector<bool> isUsedFirst;

  static uint32_t Find(const std::vector<uint32_t>& index, uint32_t id) {
    return id < index.size() ? index[id] : kNotTracked;
  }
};

/// The first block of a function, or none.
std::span<const Instruction> EntryBlock(std::span<const Instruction> function) {
  const auto isLabel = [](const Instruction& instruction) { return instruction.op == spv::OpLabel; };
  const auto label = std::ranges::find_if(function, isLabel);
  if (label == function.end()) return {};
  return {label, std::find_if(label + 1, function.end(), isLabel)};
}

/// One function's variables and blocks, and what the stores show of them.
class Function {
 public:
  Function(std::span<const Instruction> code, uint64_t& steps, Scratch& scratch) : m_steps(steps), m_s(scratch) {
    m_s.variables.clear();
    // A function without variables of its own has nothing to search.
    for (const Instruction& instruction : EntryBlock(code)) {
      const bool isTracked = instruction.op == spv::OpVariable && instruction.operands.size() == 3 &&
                             instruction.operands[2] == spv::StorageClassFunction &&
                             Scratch::Find(m_s.variableIndex, instruction.operands[1]) == kNotTracked;
      if (!isTracked) continue;
      m_s.variableIndex[instruction.operands[1]] = static_cast<uint32_t>(m_s.variables.size());
      m_s.variables.push_back(instruction.operands[1]);
    }
    m_s.blocks.clear();
    m_s.labels.clear();
    m_s.uses.clear();
    m_s.edges.clear();
    m_s.predecessors.clear();
    if (m_s.variables.empty()) return;
    const uint64_t words = WalkBlocks(code);
    ListPredecessors();
    m_passSteps = words + (m_s.blocks.size() + m_s.edges.size()) * m_s.variables.size();
  }

  /// Marks, in `found`, those of its variables that are stored whole before any other use.
  void Collect(std::vector<bool>& found) {
    if (m_s.variables.empty()) return;
    if (!StoredAtEntries() || !Spend()) return;
    const size_t words = m_s.entries.size() / m_s.blocks.size();
    m_s.isUsedFirst.assign(m_s.variables.size(), false);
    for (size_t index = 0; index < m_s.blocks.size(); ++index) {
      Pass(m_s.blocks[index], Stored(m_s.entries).subspan(index * words, words), &m_s.isUsedFirst);
    }
    for (size_t index = 0; index < m_s.variables.size(); ++index) {
      if (!m_s.isUsedFirst[index]) found[m_s.variables[index]] = true;
    }
  }

  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  ~Function() {
    for (const SpirvId label : m_s.labels) m_s.blockIndex[label] = kNotTracked;
    for (const SpirvId variable : m_s.variables) m_s.variableIndex[variable] = kNotTracked;
  }

 private:
  /// What is stored whole on every path to each block's start, left in the scratch's entries: the entry block has
  /// nothing, and every other block what all the blocks before it hold at their ends, found by narrowing from
  /// everything until nothing changes. A block that no path reaches keeps everything. False, where the steps run out
  /// first.
  bool StoredAtEntries() {
    if (!Spend()) return false;  // the first pass, before its memory is taken
    BitRows entries(m_s.entries, m_s.blocks.size(), m_s.variables.size(), true);
    BitRows exits(m_s.exits, m_s.blocks.size(), m_s.variables.size(), true);
    std::ranges::fill(entries[0], 0);
    // Each block's in turn; the entry block's start is nothing, any other's everything, narrowed by what comes in.
    BitRows scratch(m_s.pass, 2, m_s.variables.size(), false);
    const Stored entry = scratch[0], exit = scratch[1];
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t index = 0; index < m_s.blocks.size(); ++index) {
        const Block& block = m_s.blocks[index];
        std::ranges::fill(entry, index == 0 ? 0 : ~uint64_t{0});
        for (size_t at = block.firstPredecessor; at < block.endPredecessor; ++at) {
          std::ranges::transform(entry, exits[m_s.predecessors[at]], entry.begin(), std::bit_and<>());
        }
        std::ranges::copy(entry, exit.begin());
        Pass(block, exit, nullptr);
        if (std::ranges::equal(exit, exits[index]) && std::ranges::equal(entry, entries[index])) continue;
        changed = true;
        std::ranges::copy(entry, entries[index].begin());
        std::ranges::copy(exit, exits[index].begin());
      }
      if (changed && !Spend()) return false;
    }
    return true;
  }

  /// Finds the function's blocks, from each label to the next, and their uses, in one walk; returns its words.
  uint64_t WalkBlocks(std::span<const Instruction> code) {
    uint64_t words = 0;
    size_t blockStart = 0;
    const auto endBlock = [&](size_t end) {
      if (m_s.blocks.empty()) return;
      m_s.blocks.back().instructions = code.subspan(blockStart, end - blockStart);
      m_s.blocks.back().endUse = m_s.uses.size();
    };
    for (size_t at = 0; at < code.size(); ++at) {
      const Instruction& instruction = code[at];
      words += 1 + instruction.operands.size();
      if (instruction.op == spv::OpLabel) {
        endBlock(at);
        blockStart = at;
        // The first of a label's blocks, as a map would keep it.
        if (Scratch::Find(m_s.blockIndex, instruction.operands[0]) == kNotTracked) {
          m_s.blockIndex[instruction.operands[0]] = static_cast<uint32_t>(m_s.blocks.size());
          m_s.labels.push_back(instruction.operands[0]);
        }
        m_s.blocks.push_back({.firstUse = m_s.uses.size()});
      }
      if (!m_s.blocks.empty()) AddUses(instruction);
    }
    endBlock(code.size());
    return words;
  }

  /// Each block's predecessors, from the edges that the blocks' last instructions name.
  void ListPredecessors() {
    // Each word of a block's last instruction that names a label of the function is taken for an edge to it: a
    // literal of a switch that equals one only adds a path, which can keep a variable out but never lets one in.
    for (size_t index = 0; index < m_s.blocks.size(); ++index) {
      for (const uint32_t word : m_s.blocks[index].instructions.back().operands) {
        if (const uint32_t target = Scratch::Find(m_s.blockIndex, word); target != kNotTracked)
          m_s.edges.push_back({target, static_cast<uint32_t>(index)});
      }
    }
    // By their targets, each target's in the order of the blocks that they leave.
    std::ranges::stable_sort(m_s.edges, std::less<>(), &Edge::to);
    for (size_t index = 0, at = 0; index < m_s.blocks.size(); ++index) {
      Block& block = m_s.blocks[index];
      block.firstPredecessor = m_s.predecessors.size();
      for (; at < m_s.edges.size() && m_s.edges[at].to == index; ++at) m_s.predecessors.push_back(m_s.edges[at].from);
      block.endPredecessor = m_s.predecessors.size();
    }
  }

  /// Each word of an instruction that names a tracked variable, but their definitions.
  void AddUses(const Instruction& instruction) {
    if (instruction.op == spv::OpVariable) return;  // the definitions
    for (size_t position = 0; position < instruction.operands.size(); ++position) {
      const uint32_t variable = Scratch::Find(m_s.variableIndex, instruction.operands[position]);
      if (variable == kNotTracked) continue;
      m_s.uses.push_back({variable, instruction.op == spv::OpStore && position == 0});
    }
  }

  /// Runs through a block's uses from what is stored at its start; marks each variable that an instruction names
  /// before it is stored whole.
  void Pass(const Block& block, Stored stored, std::vector<bool>* isUsedFirst) const {
    for (const Use& use : std::span(m_s.uses).subspan(block.firstUse, block.endUse - block.firstUse)) {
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
  Scratch& m_s;
};

}  // namespace

std::vector<bool> FindStoredBeforeUse(std::span<const SpirvModule::Instruction> code, uint64_t steps) {
  // Room for every label and variable, ahead, so that nothing grows id by id.
  SpirvId largest = 0;
  for (const Instruction& instruction : code) {
    const bool defines = instruction.op == spv::OpLabel || instruction.op == spv::OpVariable;
    const size_t result = instruction.op == spv::OpLabel ? 0 : 1;
    if (defines && instruction.operands.size() > result) largest = std::max(largest, instruction.operands[result]);
  }
  std::vector<bool> found(size_t{largest} + 1);
  Scratch scratch{.blockIndex = std::vector<uint32_t>(found.size(), kNotTracked),
                  .variableIndex = std::vector<uint32_t>(found.size(), kNotTracked)};
  ForEachRun(code, spv::OpFunction, spv::OpFunctionEnd,
             [&](std::span<const Instruction> function) { Function(function, steps, scratch).Collect(found); });
  return found;
}

}  // namespace gfx
