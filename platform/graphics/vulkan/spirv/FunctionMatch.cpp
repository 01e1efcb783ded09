#include "graphics/vulkan/spirv/FunctionMatch.h"

#include <algorithm>
#include <memory>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"
#include "graphics/vulkan/spirv/SpirvReader.h"

namespace gfx {
namespace {

/// Types nest no deeper than this in any code that we compile; a module whose do is refused rather than followed.
constexpr uint32_t kMaxTypeDepth = 64;

}  // namespace

std::optional<ParsedModule> ParsedModule::Parse(std::span<const uint32_t> words, Scope scope) {
  return Read(words, scope, true);
}

std::optional<ParsedModule> ParsedModule::View(std::span<const uint32_t> words, Scope scope) {
  return Read(words, scope, false);
}

// Add is written out in the loop, which runs for every instruction of a client's stage.
[[gnu::flatten]] std::optional<ParsedModule> ParsedModule::Read(std::span<const uint32_t> words, Scope scope,
                                                                bool isCopied) {
  ParsedModule module;
  // The instructions that the reader keeps view the words that it read, which are the module's own where it copies.
  if (isCopied) module.m_ownWords.assign(words.begin(), words.end());
  module.m_words = isCopied ? std::span<const uint32_t>(module.m_ownWords) : words;
  std::vector<Instruction>& instructions = module.m_instructions;
  if (!ReadSpirvModule(module.m_words, module.m_kinds, instructions)) return std::nullopt;
  constexpr size_t kBoundWord = 3;
  module.m_definitions.resize(words[kBoundWord]);

  const bool keepsCode = scope == Scope::Whole;
  module.m_holdsCode = keepsCode;
  bool isInFunction = false;
  size_t functionStart = 0;
  // Those of the scope move ahead over those that it leaves out.
  size_t kept = 0;
  for (size_t at = 0; at < instructions.size(); ++at) {
    const Instruction& instruction = instructions[at];
    if (instruction.isInFunction && !keepsCode) {
      isInFunction = instruction.op != spv::OpFunctionEnd;
      continue;
    }
    if (kept != at) instructions[kept] = instruction;
    module.Add(kept++, isInFunction, functionStart);
  }
  instructions.resize(kept);
  if (isInFunction) return std::nullopt;
  // Sorted by target, each target's in the order of the module, so that a name's first comes first.
  if (!SortByTarget(module.m_annotations, words[kBoundWord], module.m_annotationStarts) ||
      !SortByTarget(module.m_names, words[kBoundWord], module.m_nameStarts)) {
    return std::nullopt;
  }
  return module;
}

bool ParsedModule::SortByTarget(std::vector<std::pair<uint32_t, size_t>>& targeted, uint32_t bound,
                                std::vector<uint32_t>& starts) {
  // A count of each target, then each in its place, in order, where a sort that keeps the order compared and moved
  // each many times. Every target is an id within the bound, which the reader proves. Counted one place further on,
  // each target's entry is where the one before it starts, and steps to where its own start as it is placed.
  constexpr size_t kCountAhead = 2;
  starts.assign(static_cast<size_t>(bound) + kCountAhead, 0);
  for (const auto& entry : targeted) {
    if (entry.first >= bound) return false;
    ++starts[entry.first + kCountAhead];
  }
  for (size_t id = 1; id < starts.size(); ++id) starts[id] += starts[id - 1];
  std::vector<std::pair<uint32_t, size_t>> sorted(targeted.size());
  for (const auto& entry : targeted) sorted[starts[entry.first + 1]++] = entry;
  targeted = std::move(sorted);
  return true;
}

std::span<const std::pair<uint32_t, size_t>> ParsedModule::ByTarget(
    std::span<const std::pair<uint32_t, size_t>> targeted, std::span<const uint32_t> starts, uint32_t id) {
  if (static_cast<size_t>(id) + 1 >= starts.size()) return {};
  return targeted.subspan(starts[id], starts[id + 1] - starts[id]);
}

void ParsedModule::Add(size_t index, bool& isInFunction, size_t& functionStart) {
  const Instruction& instruction = m_instructions[index];
  const std::span<const uint32_t> words = instruction.words;
  // Within the bound, which the reader proved no larger than the words, and so than the instructions.
  if (instruction.result != 0) m_definitions[instruction.result] = static_cast<uint32_t>(index + 1);
  constexpr size_t kTargetWord = 1;
  constexpr size_t kPointerTypeWord = 1;
  constexpr size_t kResultWord = 2;
  constexpr size_t kStorageWord = 3;  // after the opcode, the pointer type and the result
  // One switch, of whose cases most instructions are none.
  switch (instruction.op) {
    case spv::OpFunction:
      isInFunction = true;
      functionStart = index;
      return;
    case spv::OpName:
      m_names.emplace_back(words[kTargetWord], index);  // the reader saw its name
      [[fallthrough]];
    // What names or decorates its first operand, and is compared with it.
    case spv::OpMemberName:
    case spv::OpDecorate:
    case spv::OpMemberDecorate:
    case spv::OpDecorateString:
    case spv::OpMemberDecorateString:
      if (words.size() > kTargetWord) m_annotations.emplace_back(words[kTargetWord], index);
      return;
    case spv::OpDecorateId:
    case spv::OpGroupDecorate:
    case spv::OpGroupMemberDecorate:
      for (size_t word = 1; word < words.size(); ++word) m_oddlyDecorated.insert(words[word]);
      return;
    case spv::OpVariable:
      if (!isInFunction) {
        m_variables.push_back(
            {.id = words[kResultWord], .storage = words[kStorageWord], .type = PointeeOf(words[kPointerTypeWord])});
      }
      return;
    case spv::OpFunctionEnd:
      if (isInFunction) {
        m_functions.push_back(
            {.id = m_instructions[functionStart].words[kResultWord], .begin = functionStart, .end = index + 1});
        isInFunction = false;
      }
      return;
    default: return;
  }
}

uint32_t ParsedModule::PointeeOf(uint32_t pointer) const {
  constexpr size_t kPointeeWord = 3;  // after the opcode, the result and the storage class
  const Instruction* type = Definition(pointer);
  return type && type->op == spv::OpTypePointer ? type->words[kPointeeWord] : 0;
}

std::vector<uint32_t> ParsedModule::FunctionsNamed(std::string_view name) const {
  std::vector<uint32_t> ids;
  for (const Function& function : m_functions) {
    if (FirstName(function.id) == name) ids.push_back(function.id);
  }
  return ids;
}

std::optional<std::pair<uint32_t, std::span<const uint32_t>>> ParsedModule::DefineType(uint32_t id) const {
  constexpr size_t kAfterResult = 2;  // the opcode and the result
  const Instruction* definition = Definition(id);
  if (!definition || definition->isInFunction || definition->words.size() < kAfterResult) return std::nullopt;
  return std::pair(definition->op, std::span(definition->words).subspan(kAfterResult));
}

const ParsedModule::Instruction* ParsedModule::Definition(uint32_t id) const {
  const size_t index = id < m_definitions.size() ? m_definitions[id] : 0;
  return index == 0 ? nullptr : &m_instructions[index - 1];
}

void ParsedModule::Annotations(uint32_t id, std::vector<const Instruction*>& annotations) const {
  annotations.clear();
  for (const auto& [target, index] : AnnotationsOf(id)) annotations.push_back(&m_instructions[index]);
  std::ranges::sort(annotations, [](const Instruction* left, const Instruction* right) {
    if (left->op != right->op) return left->op < right->op;
    return std::ranges::lexicographical_compare(AfterTarget(*left), AfterTarget(*right));
  });
}

bool ParsedModule::IsDecorated(uint32_t id, uint32_t decoration) const {
  return std::ranges::any_of(AnnotationsOf(id), [&](const std::pair<uint32_t, size_t>& annotation) {
    const Instruction& decorate = m_instructions[annotation.second];
    const std::span<const uint32_t> after = AfterTarget(decorate);
    return decorate.op == spv::OpDecorate && !after.empty() && after.front() == decoration;
  });
}

std::span<const uint32_t> ParsedModule::AfterTarget(const Instruction& annotation) {
  constexpr size_t kAfterTarget = 2;  // the opcode and the target
  return annotation.words.subspan(kAfterTarget);
}

std::string ParsedModule::FirstName(uint32_t id) const {
  const std::span<const std::pair<uint32_t, size_t>> names = ByTarget(m_names, m_nameStarts, id);
  if (names.empty()) return {};
  constexpr size_t kNameWord = 2;  // after the opcode and the target
  return SpirvModule::DecodeString(m_instructions[names.front().second].words.subspan(kNameWord));
}

bool IdPairs::Insert(uint32_t id, uint32_t other) {
  // Kept as the other plus 1, which the largest number would not be.
  const uint32_t kept = other + 1;
  if (id < m_first.size() && kept != 0 && (m_first[id] == 0 || m_first[id] == kept)) {
    return std::exchange(m_first[id], kept) == 0;
  }
  return m_more.emplace(id, other).second;
}

bool FunctionMatcher::Matches(uint32_t referenceFunction, uint32_t otherFunction) {
  const auto find = [](const ParsedModule& module, uint32_t id) {
    return std::ranges::find(module.m_functions, id, &ParsedModule::Function::id);
  };
  const auto reference = find(m_reference, referenceFunction);
  const auto other = find(m_other, otherFunction);
  if (reference == m_reference.m_functions.end() || other == m_other.m_functions.end()) return false;
  if (reference->end - reference->begin != other->end - other->begin) return false;

  m_locals.clear();
  m_localsBack.clear();
  const auto collectResults = [](const ParsedModule& module, const ParsedModule::Function& function) {
    std::set<uint32_t> results;
    for (size_t index = function.begin; index < function.end; ++index) {
      const Instruction& instruction = module.m_instructions[index];
      for (size_t word = 0; word < instruction.words.size(); ++word) {
        if (instruction.kinds[word] == SpirvWord::Result) results.insert(instruction.words[word]);
      }
    }
    return results;
  };
  m_referenceLocals = collectResults(m_reference, *reference);
  m_otherLocals = collectResults(m_other, *other);
  for (size_t index = 0; index < reference->end - reference->begin; ++index) {
    if (!MatchInstructions(m_reference.m_instructions[reference->begin + index],
                           m_other.m_instructions[other->begin + index], 0)) {
      return false;
    }
  }
  return true;
}

bool FunctionMatcher::MatchesVariable(uint32_t referenceVariable, uint32_t otherVariable) {
  const auto isGlobalVariable = [](const ParsedModule& module, uint32_t id) {
    const Instruction* definition = module.Definition(id);
    return definition && definition->op == spv::OpVariable && !definition->isInFunction;
  };
  return isGlobalVariable(m_reference, referenceVariable) && isGlobalVariable(m_other, otherVariable) &&
         MatchGlobal(referenceVariable, otherVariable, 0);
}

bool FunctionMatcher::MatchInstructions(const Instruction& reference, const Instruction& other, uint32_t depth) {
  if (reference.op != other.op || reference.words.size() != other.words.size() ||
      !std::ranges::equal(reference.kinds, other.kinds)) {
    return false;
  }
  for (size_t word = 0; word < reference.words.size(); ++word) {
    const bool isSame = reference.kinds[word] == SpirvWord::Literal
                            ? reference.words[word] == other.words[word]
                            : MatchId(reference.words[word], other.words[word], depth);
    if (!isSame) return false;
  }
  return true;
}

bool FunctionMatcher::MatchId(uint32_t reference, uint32_t other, uint32_t depth) {
  const bool isLocal = m_referenceLocals.contains(reference);
  if (isLocal != m_otherLocals.contains(other)) return false;
  return isLocal ? MatchLocal(reference, other) : MatchGlobal(reference, other, depth);
}

bool FunctionMatcher::MapOneToOne(std::unordered_map<uint32_t, uint32_t>& forth,
                                  std::unordered_map<uint32_t, uint32_t>& back, uint32_t reference, uint32_t other,
                                  bool& isNew) {
  const auto [there, isNewForth] = forth.try_emplace(reference, other);
  const auto [here, isNewBack] = back.try_emplace(other, reference);
  isNew = isNewForth && isNewBack;
  return there->second == other && here->second == reference;
}

bool FunctionMatcher::MatchLocal(uint32_t reference, uint32_t other) {
  bool isNew = false;
  if (!MapOneToOne(m_locals, m_localsBack, reference, other, isNew)) return false;
  return !isNew || MatchAnnotations(reference, other);
}

bool FunctionMatcher::MatchGlobal(uint32_t reference, uint32_t other, uint32_t depth) {
  if (depth > kMaxTypeDepth) return false;
  const Instruction* referenceDefinition = m_reference.Definition(reference);
  const Instruction* otherDefinition = m_other.Definition(other);
  if (!referenceDefinition || !otherDefinition || referenceDefinition->op != otherDefinition->op) return false;
  const uint32_t op = referenceDefinition->op;

  const bool isFunction = op == spv::OpFunction;
  if (isFunction || op == spv::OpVariable) {
    // What it is, not what is like it: each stands for one of the other module.
    bool isNew = false;
    if (!MapOneToOne(m_globals, m_globalsBack, reference, other, isNew)) return false;
    if (!isNew) return true;
  } else if (!m_sameValues.Insert(reference, other)) {
    return true;  // proven, or being proven further up
  }
  if (otherDefinition->isInFunction != isFunction || referenceDefinition->isInFunction != isFunction) return false;
  if (isFunction && m_reference.FirstName(reference) != m_other.FirstName(other)) return false;
  return MatchInstructions(*referenceDefinition, *otherDefinition, depth + 1) && MatchAnnotations(reference, other);
}

bool FunctionMatcher::MatchAnnotations(uint32_t reference, uint32_t other) {
  if (m_reference.IsOddlyDecorated(reference) || m_other.IsOddlyDecorated(other)) return false;
  const auto referenceTargeted = m_reference.AnnotationsOf(reference);
  const auto otherTargeted = m_other.AnnotationsOf(other);
  if (referenceTargeted.size() != otherTargeted.size()) return false;
  // The same annotations in the same order are the same whatever their order; a compiler writes one text's in one
  // order, so that the lists need sorting only where they differ.
  const auto isSame = [&](const std::pair<uint32_t, size_t>& left, const std::pair<uint32_t, size_t>& right) {
    return IsSameAnnotation(m_reference.m_instructions[left.second], m_other.m_instructions[right.second]);
  };
  if (std::ranges::equal(referenceTargeted, otherTargeted, isSame)) return true;
  m_reference.Annotations(reference, m_referenceAnnotations);
  m_other.Annotations(other, m_otherAnnotations);
  return std::ranges::equal(m_referenceAnnotations, m_otherAnnotations,
                            [](const Instruction* left, const Instruction* right) { return IsSameAnnotation(*left, *right); });
}

bool FunctionMatcher::IsSameAnnotation(const Instruction& reference, const Instruction& other) {
  return reference.op == other.op &&
         std::ranges::equal(ParsedModule::AfterTarget(reference), ParsedModule::AfterTarget(other));
}

}  // namespace gfx
