#include "graphics/vulkan/spirv/SpirvModule.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include <glslang/SPIRV/GLSL.std.450.h>
#include <utility>

#include "graphics/vulkan/spirv/ResultAndType.h"
#include "graphics/vulkan/spirv/StoredBeforeUse.h"

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;
using Operands = SpirvModule::Operands;

constexpr size_t kHeaderWords = 5;
constexpr size_t kIdBoundWord = 3;

SpirvId ResultId(const Instruction& instruction) {
  const auto [hasResult, hasType] = FindResultAndType(instruction.op);
  return hasResult ? instruction.operands[hasType ? 1 : 0] : 0;
}

bool IsDecoration(spv::Op op) {
  return op == spv::OpDecorate || op == spv::OpMemberDecorate || op == spv::OpDecorateId ||
         op == spv::OpDecorateString || op == spv::OpMemberDecorateString;
}

/// A module's first global is one of the types that need no other.
bool StartsGlobals(spv::Op op) { return op >= spv::OpTypeVoid && op <= spv::OpTypeForwardPointer; }

bool IsAccessChain(spv::Op op) { return op == spv::OpAccessChain || op == spv::OpInBoundsAccessChain; }

/// Of GLSL's extended instructions, those that interpolate an input: result type, result, set, instruction, input.
constexpr uint32_t kInterpolations[] = {GLSLstd450InterpolateAtCentroid, GLSLstd450InterpolateAtSample,
                                        GLSLstd450InterpolateAtOffset};
constexpr size_t kInterpolantOperand = 4;

bool IsInterpolation(const Instruction& instruction, SpirvId glslInstructions) {
  const Operands& operands = instruction.operands;
  return instruction.op == spv::OpExtInst && operands.size() > kInterpolantOperand && operands[2] == glslInstructions &&
         std::ranges::find(kInterpolations, operands[3]) != std::end(kInterpolations);
}

/// An entry point's variables follow its execution model, its function and its zero-terminated name.
SpirvModule::Operands::iterator InterfaceBegin(Instruction& entryPoint) {
  const auto endsName = [](uint32_t word) { return word >> 24 == 0; };
  return std::find_if(entryPoint.operands.begin() + 2, entryPoint.operands.end(), endsName) + 1;
}

}  // namespace

// One allocation holds the operands of every instruction read, which are fewer words than the module's.
SpirvModule::SpirvModule(std::span<const uint32_t> words)
    : m_operandMemory(std::make_shared<std::pmr::monotonic_buffer_resource>(words.size_bytes())),
      m_header(words.begin(), words.begin() + kHeaderWords),
      m_idBound(words[kIdBoundWord]) {
  // Room ahead for the code, most of a module, whose instructions take four words or more on average.
  constexpr size_t kWordsPerInstruction = 4;
  m_code.reserve(words.size() / kWordsPerInstruction);
  // The decorations and the globals, each a few hundred instructions, would otherwise grow many times.
  constexpr size_t kWordsPerDeclaration = 16;
  m_decorations.reserve(words.size() / kWordsPerDeclaration);
  m_globals.reserve(words.size() / kWordsPerDeclaration);
  Instructions* section = &m_preamble;
  ForEachInstruction(words, [&](spv::Op op, std::span<const uint32_t> operands) {
    if (section == &m_preamble && IsDecoration(op)) section = &m_decorations;
    if (StartsGlobals(op)) section = &m_globals;
    if (op == spv::OpFunction) section = &m_code;
    section->push_back({op, Operands(operands.begin(), operands.end(), m_operandMemory.get())});
  });
}

SpirvModule& SpirvModule::operator=(const SpirvModule& other) {
  if (this != &other) *this = SpirvModule(other);
  return *this;
}

SpirvModule& SpirvModule::operator=(SpirvModule&& other) noexcept {
  // This module's instructions give their room back as they are replaced: their memory goes only after them.
  const std::shared_ptr<std::pmr::monotonic_buffer_resource> replaced =
      std::exchange(m_operandMemory, std::move(other.m_operandMemory));
  m_header = std::move(other.m_header);
  m_idBound = other.m_idBound;
  m_preamble = std::move(other.m_preamble);
  m_decorations = std::move(other.m_decorations);
  m_globals = std::move(other.m_globals);
  m_code = std::move(other.m_code);
  return *this;
}

SpirvWords SpirvModule::Assemble() const {
  SpirvWords words = m_header;
  words[kIdBoundWord] = m_idBound;
  for (const Instructions* section : {&m_preamble, &m_decorations, &m_globals, &m_code}) {
    for (const auto& [op, operands] : *section) {
      words.push_back(static_cast<uint32_t>(operands.size() + 1) << spv::WordCountShift | op);
      words.insert(words.end(), operands.begin(), operands.end());
    }
  }
  return words;
}

std::string SpirvModule::DecodeString(std::span<const uint32_t> words) {
  // A string's characters fill each word from its lowest byte, which is the first in memory on this machine: the
  // words hold them in order.
  static_assert(std::endian::native == std::endian::little);
  const std::span<const std::byte> bytes = std::as_bytes(words);
  const auto end = std::ranges::find(bytes, std::byte{0});
  std::string text(static_cast<size_t>(end - bytes.begin()), '\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size());  // no words may come as a null pointer
  return text;
}

bool SpirvModule::HasCapability(spv::Capability capability) const {
  return std::ranges::any_of(m_preamble, [&](const Instruction& instruction) {
    return instruction.op == spv::OpCapability && instruction.operands[0] == capability;
  });
}

void SpirvModule::RequireCapability(spv::Capability capability) {
  if (!HasCapability(capability)) m_preamble.insert(m_preamble.begin(), {spv::OpCapability, {capability}});
}

void SpirvModule::SetAddressingModel(spv::AddressingModel model) { Preamble(spv::OpMemoryModel).operands[0] = model; }

const Instruction& SpirvModule::Definition(SpirvId id) const { return *std::ranges::find(m_globals, id, ResultId); }

SpirvId SpirvModule::PointeeType(SpirvId pointerType) const { return Definition(pointerType).operands.back(); }

SpirvId SpirvModule::IntegerType(uint32_t bits, bool isSigned) {
  return FindOrAddType(spv::OpTypeInt, {bits, isSigned});
}

SpirvId SpirvModule::PointerType(spv::StorageClass storage, SpirvId pointee) {
  return FindOrAddType(spv::OpTypePointer, {storage, pointee});
}

SpirvId SpirvModule::Constant(uint32_t value) { return AddConstant(spv::OpConstant, IntegerType(32), {value}); }

SpirvId SpirvModule::Zero(SpirvId type) { return AddConstant(spv::OpConstantNull, type, {}); }

SpirvId SpirvModule::DefaultAttribute(SpirvId type) {
  const Instruction vector = Definition(type);
  if (vector.op != spv::OpTypeVector || vector.operands[2] != 4) return Zero(type);
  const SpirvId componentType = vector.operands[1];
  const Instruction component = Definition(componentType);
  if (component.operands[1] != 32) return Zero(type);

  const uint32_t oneBits = component.op == spv::OpTypeFloat ? std::bit_cast<uint32_t>(1.0f) : 1;
  const SpirvId zero = Zero(componentType);
  const SpirvId one = AddConstant(spv::OpConstant, componentType, {oneBits});
  return AddConstant(spv::OpConstantComposite, type, {zero, zero, zero, one});
}

SpirvId SpirvModule::AddStruct() {
  m_globals.push_back({spv::OpTypeStruct, {NewId()}});
  return m_globals.back().operands[0];
}

uint32_t SpirvModule::AddMember(SpirvId structure, SpirvId type) {
  // A member's type must be defined before the structure; a scalar depends on nothing, so it can go first.
  const auto scalar = FindGlobal(type);
  std::rotate(m_globals.begin(), scalar, scalar + 1);

  Operands& operands = FindGlobal(structure)->operands;
  operands.push_back(type);
  return static_cast<uint32_t>(operands.size() - 2);
}

SpirvId SpirvModule::AddVariable(spv::StorageClass storage, SpirvId type) {
  const SpirvId pointer = PointerType(storage, type);
  const SpirvId variable = NewId();
  m_globals.push_back({spv::OpVariable, {pointer, variable, storage}});
  Preamble(spv::OpEntryPoint).operands.push_back(variable);
  return variable;
}

void SpirvModule::RemoveVariable(SpirvId variable) {
  m_globals.erase(FindGlobal(variable));
  RemoveDecorations(variable);
  std::erase_if(m_preamble,
                [&](const Instruction& name) { return name.op == spv::OpName && name.operands[0] == variable; });

  Instruction& entryPoint = Preamble(spv::OpEntryPoint);
  const auto end = entryPoint.operands.end();
  entryPoint.operands.erase(std::remove(InterfaceBegin(entryPoint), end, variable), end);
}

void SpirvModule::MakePrivate(SpirvId variable, SpirvId initializer) {
  const SpirvId pointer = PointerType(spv::StorageClassPrivate, VariableType(variable));
  // The variable moves behind its new type and initializer.
  m_globals.erase(FindGlobal(variable));
  m_globals.push_back({spv::OpVariable, {pointer, variable, spv::StorageClassPrivate, initializer}});
  RemoveDecorations(variable);
  RetypeAccesses(variable, spv::StorageClassPrivate);
}

void SpirvModule::Decorate(SpirvId target, spv::Decoration decoration, std::optional<uint32_t> value) {
  std::erase_if(m_decorations, [&](const Instruction& old) {
    return old.op == spv::OpDecorate && old.operands[0] == target && old.operands[1] == decoration;
  });
  m_decorations.push_back({spv::OpDecorate, {target, decoration}});
  if (value) m_decorations.back().operands.push_back(*value);
}

void SpirvModule::DecorateMember(SpirvId structure, uint32_t member, spv::Decoration decoration,
                                 std::optional<uint32_t> value) {
  std::erase_if(m_decorations, [&](const Instruction& old) {
    return old.op == spv::OpMemberDecorate && old.operands[0] == structure && old.operands[1] == member &&
           old.operands[2] == decoration;
  });
  m_decorations.push_back({spv::OpMemberDecorate, {structure, member, decoration}});
  if (value) m_decorations.back().operands.push_back(*value);
}

void SpirvModule::Undecorate(SpirvId target, spv::Decoration decoration) {
  std::erase_if(m_decorations, [&](const Instruction& old) {
    return old.operands[0] == target && old.operands[old.op == spv::OpMemberDecorate ? 2 : 1] == decoration;
  });
}

std::optional<SpirvId> SpirvModule::FindBuiltIn(spv::BuiltIn builtIn) const {
  for (const auto& [op, operands] : m_decorations) {
    if (op == spv::OpDecorate && operands[1] == spv::DecorationBuiltIn && operands[2] == builtIn) return operands[0];
  }
  return std::nullopt;
}

bool SpirvModule::Executes(spv::Op op) const { return std::ranges::count(m_code, op, &Instruction::op) != 0; }

void SpirvModule::RetypeAccesses(SpirvId root, spv::StorageClass storage,
                                 const std::function<void(Instruction&)>& onLoad) {
  // Both kinds of instruction read: result type, result, pointer.
  std::unordered_set<SpirvId> pointers{root};
  const SpirvId glslInstructions = FindGlslInstructions();
  for (Instruction& instruction : m_code) {
    Operands& operands = instruction.operands;
    if (IsAccessChain(instruction.op) && pointers.contains(operands[2])) {
      operands[0] = PointerType(storage, PointeeType(operands[0]));
      pointers.insert(operands[1]);
    } else if (onLoad && instruction.op == spv::OpLoad && pointers.contains(operands[2])) {
      onLoad(instruction);
    } else if (storage != spv::StorageClassInput && IsInterpolation(instruction, glslInstructions) &&
               pointers.contains(operands[kInterpolantOperand])) {
      // Only an input can be interpolated. What is no longer one holds the same value everywhere, which a load reads.
      instruction = {spv::OpLoad, {operands[0], operands[1], operands[kInterpolantOperand]}};
    }
  }
}

SpirvId SpirvModule::FindGlslInstructions() const {
  constexpr char kName[] = "GLSL.std.450";
  for (const auto& [op, operands] : m_preamble) {
    const size_t nameBytes = operands.empty() ? 0 : (operands.size() - 1) * sizeof(uint32_t);  // after the result
    if (op == spv::OpExtInstImport && nameBytes >= sizeof(kName) &&
        std::memcmp(operands.data() + 1, kName, sizeof(kName)) == 0) {
      return operands[0];
    }
  }
  return 0;
}

void SpirvModule::ClampIndices(SpirvId variable, uint32_t last) {
  const SpirvId uintType = IntegerType(32);
  const SpirvId boolType = FindOrAddType(spv::OpTypeBool, {});
  const SpirvId zero = Constant(0);
  const SpirvId limit = Constant(last);
  for (auto access = m_code.begin(); access != m_code.end(); ++access) {
    // Result type, result, base, indices: a chain without an index steps nowhere.
    constexpr size_t kFirstIndex = 3;
    if (!IsAccessChain(access->op) || access->operands.size() <= kFirstIndex || access->operands[2] != variable)
      continue;
    const SpirvId asUnsigned = NewId();
    const SpirvId inRange = NewId();
    const SpirvId clamped = NewId();
    const SpirvId index = std::exchange(access->operands[kFirstIndex], clamped);
    const Instruction clamp[] = {{spv::OpIAdd, {uintType, asUnsigned, index, zero}},
                                 {spv::OpULessThan, {boolType, inRange, asUnsigned, limit}},
                                 {spv::OpSelect, {uintType, clamped, inRange, asUnsigned, limit}}};
    access = m_code.insert(access, std::begin(clamp), std::end(clamp)) + std::size(clamp);
  }
}

void SpirvModule::ZeroUninitialisedVariables() {
  // Where each type is defined among the globals, which the null constants added at their end leave in place.
  constexpr size_t kUndefined = ~size_t{0};
  std::vector<size_t> typeAt(m_idBound, kUndefined);
  for (size_t at = 0; at < m_globals.size(); ++at) {
    const Instruction& global = m_globals[at];
    if (StartsGlobals(global.op) && !global.operands.empty() && global.operands[0] < m_idBound) {
      typeAt[global.operands[0]] = at;
    }
  }
  // Of each type, by id, whether it holds values alone, which a null constant can give; and that constant. Types come
  // before their users, so one pass in order finds it: a module from a compiler process taken over can nest types
  // tens of thousands deep, which a walk down each would follow on the host's stack.
  // Zero adds ids past these tables, none of them a type that is asked about.
  const SpirvId bound = m_idBound;
  std::vector<bool> holdsValues(bound, false);
  std::vector<SpirvId> zeros(bound, 0);
  const auto isValue = [&](SpirvId type) { return type < bound && holdsValues[type]; };
  for (const Instruction& global : m_globals) {
    if (global.operands.empty() || global.operands[0] >= bound) continue;
    const Operands& operands = global.operands;
    bool is = false;
    switch (global.op) {
      case spv::OpTypeBool:
      case spv::OpTypeInt:
      case spv::OpTypeFloat: is = true; break;
      case spv::OpTypeVector:
      case spv::OpTypeMatrix:
      case spv::OpTypeArray: is = operands.size() > 1 && isValue(operands[1]); break;  // result, element
      case spv::OpTypeStruct: is = std::all_of(operands.begin() + 1, operands.end(), isValue); break;
      default: continue;  // pointers, opaque types, arrays without a length, and what is no type
    }
    holdsValues[operands[0]] = is;
  }
  // Result type, result, storage class, and an initialiser where there is one.
  constexpr size_t kUninitialised = 3;
  const auto zeroOf = [&](const Operands& variable) -> SpirvId {
    if (variable.size() != kUninitialised || variable[0] >= bound || typeAt[variable[0]] == kUndefined) return 0;
    const SpirvId type = m_globals[typeAt[variable[0]]].operands.back();  // a pointer type's pointee
    if (!isValue(type)) return 0;
    if (!zeros[type]) zeros[type] = Zero(type);
    return zeros[type];
  };
  // Zeroing a large array costs each invocation a store for each of its elements: not where it cannot be read.
  const std::vector<bool> storedFirst = FindStoredBeforeUse(m_code);
  for (Instruction& instruction : m_code) {
    if (instruction.op != spv::OpVariable || instruction.operands[2] != spv::StorageClassFunction) continue;
    if (instruction.operands[1] < storedFirst.size() && storedFirst[instruction.operands[1]]) continue;
    if (const SpirvId zero = zeroOf(instruction.operands)) instruction.operands.push_back(zero);
  }
  // An undefined value, in code or among the globals, is what the device left in a register: zero instead. The null
  // constant keeps the value's id, so its uses stay as they are; one from code joins the globals.
  for (Instruction& global : m_globals) {
    if (global.op == spv::OpUndef && global.operands[0] < bound && isValue(global.operands[0])) {
      global.op = spv::OpConstantNull;
    }
  }
  const auto isUndefinedValue = [&](const Instruction& instruction) {
    return instruction.op == spv::OpUndef && instruction.operands[0] < bound && isValue(instruction.operands[0]);
  };
  if (std::ranges::any_of(m_code, isUndefinedValue)) {
    Instructions code;
    code.reserve(m_code.size());
    for (Instruction& instruction : m_code) {
      if (isUndefinedValue(instruction)) {
        m_globals.push_back({spv::OpConstantNull, std::move(instruction.operands)});
      } else {
        code.push_back(std::move(instruction));
      }
    }
    m_code = std::move(code);
  }
  std::vector<bool> isZeroed(m_globals.size());
  for (size_t at = 0; at < isZeroed.size(); ++at) {
    if (m_globals[at].op != spv::OpVariable || m_globals[at].operands[2] != spv::StorageClassPrivate) continue;
    if (const SpirvId zero = zeroOf(m_globals[at].operands)) {
      m_globals[at].operands.push_back(zero);
      isZeroed[at] = true;
    }
  }
  // A global follows its initialiser, which stands at the end.
  if (std::ranges::none_of(isZeroed, std::identity())) return;
  Instructions globals;
  globals.reserve(m_globals.size());
  for (const bool moves : {false, true}) {
    for (size_t at = 0; at < m_globals.size(); ++at) {
      if ((at < isZeroed.size() && isZeroed[at]) == moves) globals.push_back(std::move(m_globals[at]));
    }
  }
  m_globals = std::move(globals);
}

SpirvId SpirvModule::FindOrAddType(spv::Op op, std::initializer_list<uint32_t> arguments) {
  for (const Instruction& type : m_globals) {
    if (type.op == op && std::ranges::equal(std::span(type.operands).subspan(1), arguments)) return type.operands[0];
  }
  Instruction type{op, {NewId()}};
  type.operands.insert(type.operands.end(), arguments);
  return m_globals.emplace_back(std::move(type)).operands[0];
}

SpirvId SpirvModule::AddConstant(spv::Op op, SpirvId type, std::initializer_list<uint32_t> arguments) {
  Instruction constant{op, {type, NewId()}};
  constant.operands.insert(constant.operands.end(), arguments);
  return m_globals.emplace_back(std::move(constant)).operands[1];
}

SpirvModule::Instructions::iterator SpirvModule::FindGlobal(SpirvId id) {
  return std::ranges::find(m_globals, id, ResultId);
}

SpirvId SpirvModule::EntryFunction() const {
  return std::ranges::find(m_preamble, spv::OpEntryPoint, &Instruction::op)->operands[1];
}

Instruction& SpirvModule::Preamble(spv::Op op) { return *std::ranges::find(m_preamble, op, &Instruction::op); }

void SpirvModule::RemoveDecorations(SpirvId target) {
  std::erase_if(m_decorations, [&](const Instruction& decoration) { return decoration.operands[0] == target; });
}

}  // namespace gfx
