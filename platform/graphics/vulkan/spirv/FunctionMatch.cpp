#include "graphics/vulkan/spirv/FunctionMatch.h"

#include <algorithm>
#include <memory>

#include <spirv-tools/libspirv.h>
#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

/// Types nest no deeper than this in any code that we compile; a module whose do is refused rather than followed.
constexpr uint32_t kMaxTypeDepth = 64;

bool IsIdOperand(spv_operand_type_t type) {
  switch (type) {
    case SPV_OPERAND_TYPE_ID:
    case SPV_OPERAND_TYPE_TYPE_ID:
    case SPV_OPERAND_TYPE_RESULT_ID:
    case SPV_OPERAND_TYPE_MEMORY_SEMANTICS_ID:
    case SPV_OPERAND_TYPE_SCOPE_ID: return true;
    default: return false;
  }
}

/// What names or decorates its first operand, and is compared with it.
bool IsAnnotation(uint32_t op) {
  switch (op) {
    case spv::OpName:
    case spv::OpMemberName:
    case spv::OpDecorate:
    case spv::OpMemberDecorate:
    case spv::OpDecorateString:
    case spv::OpMemberDecorateString: return true;
    default: return false;
  }
}

spv_const_context ParserContext() {
  static const std::unique_ptr<spv_context_t, decltype(&spvContextDestroy)> s_context(
      spvContextCreate(SPV_ENV_UNIVERSAL_1_6), &spvContextDestroy);
  return s_context.get();
}

/// Types of another opcode than the first ones' are refused where a type must stand.
bool IsTypeDefinition(uint32_t op) {
  return (op >= spv::OpTypeVoid && op <= spv::OpTypeForwardPointer) || op == spv::OpTypeAccelerationStructureKHR ||
         op == spv::OpTypeRayQueryKHR;
}

bool IsConstantDefinition(uint32_t op) {
  return (op >= spv::OpConstantTrue && op <= spv::OpSpecConstantOp) || op == spv::OpUndef;
}

/// What the host's checks and edits of a module take for granted, and SPIRV-Tools' parser, which checks each
/// instruction against the grammar, does not: ids within the module's bound, each defined once; every type, constant
/// and global defined before what uses it, of the kind that its place takes; no type where code takes a value; and no
/// id used that nothing defines. The rest of SPIR-V's rules wait for the validator, which runs on the linked stage.
class ModuleShape {
 public:
  explicit ModuleShape(uint32_t bound) : m_kinds(bound, Kind::Undefined) {}

  bool Add(const spv_parsed_instruction_t& parsed, bool isInFunction) {
    const uint32_t op = parsed.opcode;
    const bool definesGlobal =
        !isInFunction && (IsTypeDefinition(op) || IsConstantDefinition(op) || op == spv::OpVariable);
    for (uint16_t index = 0; index < parsed.num_operands; ++index) {
      const spv_parsed_operand_t& operand = parsed.operands[index];
      if (!IsIdOperand(operand.type) || operand.type == SPV_OPERAND_TYPE_RESULT_ID) continue;
      const uint32_t id = parsed.words[operand.offset];
      if (id == 0 || id >= m_kinds.size()) return false;
      const Kind kind = m_kinds[id];
      if (operand.type == SPV_OPERAND_TYPE_TYPE_ID && kind != Kind::Type) return false;
      if (definesGlobal && !IsDefinedAhead(op, index, id)) return false;
      // Code takes a type only as a function's type.
      if (isInFunction && kind == Kind::Type && operand.type != SPV_OPERAND_TYPE_TYPE_ID && op != spv::OpFunction)
        return false;
      if (kind == Kind::Undefined) m_laterDefined.push_back(id);
      if (op == spv::OpTypeForwardPointer) m_kinds[id] = Kind::ForwardPointer;
    }
    if (parsed.result_id == 0) return true;
    if (parsed.result_id >= m_kinds.size()) return false;
    Kind& result = m_kinds[parsed.result_id];
    if (result != Kind::Undefined && !(result == Kind::ForwardPointer && op == spv::OpTypePointer)) return false;
    result = IsTypeDefinition(op) ? Kind::Type : IsConstantDefinition(op) ? Kind::Constant : Kind::Value;
    return true;
  }

  /// Once every instruction is in.
  bool IsWhole() const {
    return std::ranges::none_of(m_laterDefined, [&](uint32_t id) { return m_kinds[id] == Kind::Undefined; });
  }

 private:
  enum class Kind : uint8_t { Undefined, ForwardPointer, Type, Constant, Value };

  /// In a type, every operand is a type but an array's length, a constant, and the type of a pointer declared ahead.
  bool IsDefinedAhead(uint32_t op, uint16_t operand, uint32_t id) const {
    const Kind kind = m_kinds[id];
    if (!IsTypeDefinition(op)) return kind != Kind::Undefined;
    if (op == spv::OpTypeForwardPointer) return kind == Kind::Undefined || kind == Kind::ForwardPointer;
    constexpr uint16_t kArrayLength = 2;  // after the result and the element
    if (op == spv::OpTypeArray && operand == kArrayLength) return kind == Kind::Constant;
    return kind == Kind::Type || kind == Kind::ForwardPointer;
  }

  std::vector<Kind> m_kinds;             // by id
  std::vector<uint32_t> m_laterDefined;  // ids used before their definitions: in code, labels, phis and functions
};

}  // namespace

std::optional<ParsedModule> ParsedModule::Parse(std::span<const uint32_t> words, Scope scope) {
  struct Reader {
    /// What a pointer type points to, or 0; the parser has made sure that the type precedes its users.
    static uint32_t PointeeOf(const ParsedModule& module, uint32_t pointer) {
      constexpr size_t kPointeeWord = 3;  // after the opcode, the result and the storage class
      const Instruction* type = module.Definition(pointer);
      return type && type->op == spv::OpTypePointer && type->words.size() > kPointeeWord ? type->words[kPointeeWord]
                                                                                         : 0;
    }

    ParsedModule module;
    const uint32_t* first = nullptr;  // of the words that the parser reads
    std::vector<size_t> operandsAt;   // of each instruction, in the module's operands
    ModuleShape shape;
    bool keepsCode = true;
    bool isInFunction = false;
    size_t functionStart = 0;

    bool Add(const spv_parsed_instruction_t& parsed) {
      const bool isInCode = isInFunction || parsed.opcode == spv::OpFunction;
      if (!shape.Add(parsed, isInCode)) return false;
      if (isInCode && !keepsCode) {
        isInFunction = parsed.opcode != spv::OpFunctionEnd;
        return true;
      }
      const auto wordsAt = static_cast<size_t>(parsed.words - first);
      Instruction instruction{.op = parsed.opcode,
                              .words = std::span(module.m_words).subspan(wordsAt, parsed.num_words)};
      operandsAt.push_back(module.m_operands.size());
      for (const spv_parsed_operand_t& operand : std::span(parsed.operands, parsed.num_operands)) {
        module.m_operands.push_back({.offset = operand.offset,
                                     .count = operand.num_words,
                                     .isId = IsIdOperand(operand.type),
                                     .isResult = operand.type == SPV_OPERAND_TYPE_RESULT_ID});
      }
      const size_t index = module.m_instructions.size();
      if (parsed.opcode == spv::OpFunction) {
        isInFunction = true;
        functionStart = index;
      }
      instruction.isInFunction = isInFunction;
      if (parsed.result_id != 0) {
        if (module.m_definitions.size() <= parsed.result_id) module.m_definitions.resize(parsed.result_id + 1);
        module.m_definitions[parsed.result_id] = index + 1;
      }
      const bool hasTarget = parsed.num_words > 1;
      if (IsAnnotation(parsed.opcode) && hasTarget) module.m_annotations.emplace_back(parsed.words[1], index);
      if (parsed.opcode == spv::OpName && hasTarget && parsed.num_operands > 1) {
        module.m_names.emplace_back(parsed.words[1], index);
      }
      if (parsed.opcode == spv::OpDecorateId || parsed.opcode == spv::OpGroupDecorate ||
          parsed.opcode == spv::OpGroupMemberDecorate) {
        for (size_t word = 1; word < parsed.num_words; ++word) module.m_oddlyDecorated.insert(parsed.words[word]);
      }
      constexpr size_t kStorageWord = 3;  // after the opcode, the pointer type and the result
      if (parsed.opcode == spv::OpVariable && !isInFunction && parsed.num_words > kStorageWord) {
        module.m_variables.push_back({.id = parsed.result_id, .storage = parsed.words[kStorageWord], .type = 0});
        module.m_variables.back().type = PointeeOf(module, parsed.type_id);
      }
      if (parsed.opcode == spv::OpFunctionEnd && isInFunction) {
        const uint32_t id =
            module.m_instructions[functionStart].words.size() > 2 ? module.m_instructions[functionStart].words[2] : 0;
        module.m_functions.push_back({.id = id, .begin = functionStart, .end = index + 1});
        isInFunction = false;
      }
      module.m_instructions.push_back(std::move(instruction));
      return true;
    }
  };

  // Each id takes words to define: a bound past them, which a compiler's process could give, would set room aside
  // for ids that do not exist.
  constexpr size_t kBoundWord = 3;
  if (words.size() <= kBoundWord || words[kBoundWord] > words.size()) return std::nullopt;
  Reader reader{.first = words.data(), .shape = ModuleShape(words[kBoundWord]), .keepsCode = scope == Scope::Whole};
  reader.module.m_words.assign(words.begin(), words.end());
  // Room ahead, so that little grows while the words are read: an operand takes a word at least, and glslang's
  // instructions take more than three words on average.
  constexpr size_t kWordsPerInstruction = 3;
  reader.module.m_instructions.reserve(words.size() / kWordsPerInstruction);
  reader.operandsAt.reserve(words.size() / kWordsPerInstruction);
  reader.module.m_operands.reserve(words.size());
  reader.module.m_definitions.resize(words[kBoundWord]);
  const auto onInstruction = [](void* user, const spv_parsed_instruction_t* parsed) -> spv_result_t {
    return static_cast<Reader*>(user)->Add(*parsed) ? SPV_SUCCESS : SPV_ERROR_INVALID_ID;
  };
  const spv_result_t result =
      spvBinaryParse(ParserContext(), &reader, words.data(), words.size(), nullptr, onInstruction, nullptr);
  if (result != SPV_SUCCESS || reader.isInFunction || !reader.shape.IsWhole()) return std::nullopt;
  ParsedModule& module = reader.module;
  for (size_t index = 0; index < module.m_instructions.size(); ++index) {
    const size_t end = index + 1 < reader.operandsAt.size() ? reader.operandsAt[index + 1] : module.m_operands.size();
    module.m_instructions[index].operands =
        std::span(module.m_operands).subspan(reader.operandsAt[index], end - reader.operandsAt[index]);
  }
  // Sorted by target, each target's in the order of the module, so that a name's first comes first.
  std::ranges::stable_sort(module.m_annotations, {}, &std::pair<uint32_t, size_t>::first);
  std::ranges::stable_sort(module.m_names, {}, &std::pair<uint32_t, size_t>::first);
  return std::move(module);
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
  const auto [begin, end] =
      std::equal_range(m_annotations.begin(), m_annotations.end(), std::pair<uint32_t, size_t>(id, 0),
                       [](const auto& left, const auto& right) { return left.first < right.first; });
  for (auto annotation = begin; annotation != end; ++annotation) {
    annotations.push_back(&m_instructions[annotation->second]);
  }
  std::ranges::sort(annotations, [](const Instruction* left, const Instruction* right) {
    if (left->op != right->op) return left->op < right->op;
    return std::ranges::lexicographical_compare(AfterTarget(*left), AfterTarget(*right));
  });
}

std::span<const uint32_t> ParsedModule::AfterTarget(const Instruction& annotation) {
  constexpr size_t kAfterTarget = 2;  // the opcode and the target
  return annotation.words.subspan(kAfterTarget);
}

std::string ParsedModule::FirstName(uint32_t id) const {
  const auto named = std::ranges::lower_bound(m_names, id, {}, &std::pair<uint32_t, size_t>::first);
  if (named == m_names.end() || named->first != id) return {};
  const Instruction& name = m_instructions[named->second];
  const Operand& text = name.operands[1];
  return SpirvModule::DecodeString(name.words.subspan(text.offset, text.count));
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
      for (const ParsedModule::Operand& operand : module.m_instructions[index].operands) {
        if (operand.isResult) results.insert(module.m_instructions[index].words[operand.offset]);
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
      reference.operands.size() != other.operands.size()) {
    return false;
  }
  for (size_t index = 0; index < reference.operands.size(); ++index) {
    const ParsedModule::Operand& operand = reference.operands[index];
    const ParsedModule::Operand& otherOperand = other.operands[index];
    if (operand.offset != otherOperand.offset || operand.count != otherOperand.count ||
        operand.isId != otherOperand.isId || operand.isResult != otherOperand.isResult) {
      return false;
    }
    for (uint32_t word = operand.offset; word < operand.offset + operand.count; ++word) {
      const bool isSame = operand.isId ? MatchId(reference.words[word], other.words[word], depth)
                                       : reference.words[word] == other.words[word];
      if (!isSame) return false;
    }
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
  } else if (!m_sameValues.emplace(reference, other).second) {
    return true;  // proven, or being proven further up
  }
  if (otherDefinition->isInFunction != isFunction || referenceDefinition->isInFunction != isFunction) return false;
  if (isFunction && m_reference.FirstName(reference) != m_other.FirstName(other)) return false;
  return MatchInstructions(*referenceDefinition, *otherDefinition, depth + 1) && MatchAnnotations(reference, other);
}

bool FunctionMatcher::MatchAnnotations(uint32_t reference, uint32_t other) {
  if (m_reference.IsOddlyDecorated(reference) || m_other.IsOddlyDecorated(other)) return false;
  m_reference.Annotations(reference, m_referenceAnnotations);
  m_other.Annotations(other, m_otherAnnotations);
  return std::ranges::equal(m_referenceAnnotations, m_otherAnnotations, [](const Instruction* left, const Instruction* right) {
    return left->op == right->op && std::ranges::equal(ParsedModule::AfterTarget(*left), ParsedModule::AfterTarget(*right));
  });
}

}  // namespace gfx
