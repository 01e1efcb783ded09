#include <algorithm>
#include <iterator>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glslang/SPIRV/GLSL.std.450.h>

#include "graphics/vulkan/spirv/ResultAndType.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;

bool IsAccessChain(spv::Op op) { return op == spv::OpAccessChain || op == spv::OpInBoundsAccessChain; }

// Of an access chain's operands: result type, result, base, indices.
constexpr size_t kChainBase = 2;
constexpr size_t kFirstIndex = 3;
// Of OpVectorExtractDynamic and OpVectorInsertDynamic, whose vector stands where a chain's base does.
constexpr size_t kExtractedComponent = 3;
constexpr size_t kInsertedComponent = 4;

/// An array of run-time size that ends a block of a buffer, as code reaches it: a pointer to the block, and the
/// array's member, of which OpArrayLength gives the length that the binding holds.
struct RuntimeArray {
  SpirvId block = 0;
  uint32_t member = 0;
};

/// Whether the arrays of run-time size of this storage can be measured: those of the buffers that are bound. Through
/// a reference none can, and client code holds none.
bool IsMeasurable(spv::StorageClass storage) {
  return storage == spv::StorageClassStorageBuffer || storage == spv::StorageClassUniform;
}

/// What the walk along an access chain needs of the module's types and constants, by id. The globals may grow
/// meanwhile.
class TypeTable {
 public:
  TypeTable(const SpirvModule::Instructions& globals, SpirvId idBound)
      : m_globals(globals), m_definitions(idBound, kNone), m_valueTypes(idBound) {
    for (size_t at = 0; at < globals.size(); ++at) {
      const auto [result, type] = Ids(globals[at]);
      if (result >= idBound) continue;
      m_valueTypes[result] = type;
      if (!type || globals[at].op == spv::OpConstant) m_definitions[result] = at;
    }
  }

  /// For an instruction of code, which defines no type.
  void AddValue(const Instruction& instruction) {
    const auto [result, type] = Ids(instruction);
    if (result < m_valueTypes.size()) m_valueTypes[result] = type;
  }

  const Instruction* Find(SpirvId id) const {
    return id < m_definitions.size() && m_definitions[id] != kNone ? &m_globals[m_definitions[id]] : nullptr;
  }
  SpirvId TypeOf(SpirvId value) const { return value < m_valueTypes.size() ? m_valueTypes[value] : 0; }
  /// The value of a 32-bit constant.
  std::optional<uint32_t> ValueOf(SpirvId id) const {
    const Instruction* constant = Find(id);
    if (!constant || constant->op != spv::OpConstant || constant->operands.size() != 3) return std::nullopt;
    return constant->operands[2];
  }

 private:
  static constexpr size_t kNone = ~size_t{0};

  /// The result, and its type where it has one.
  static std::pair<SpirvId, SpirvId> Ids(const Instruction& instruction) {
    const auto [hasResult, hasType] = FindResultAndType(instruction.op);
    if (!hasResult) return {};
    return hasType ? std::pair(instruction.operands[1], instruction.operands[0])
                   : std::pair(instruction.operands[0], 0u);
  }

  const SpirvModule::Instructions& m_globals;
  std::vector<size_t> m_definitions;  // of types and constants: their places among the globals
  std::vector<SpirvId> m_valueTypes;
};

/// The type that one step of an access chain reaches, and how many elements the step may choose from, if it is known.
struct Step {
  SpirvId type = 0;
  std::optional<uint32_t> count;
};

std::optional<Step> TakeStep(const TypeTable& types, SpirvId type, SpirvId index) {
  const Instruction* definition = types.Find(type);
  if (!definition) return std::nullopt;
  const SpirvModule::Operands& operands = definition->operands;
  switch (definition->op) {
    case spv::OpTypeStruct: {
      const std::optional<uint32_t> member = types.ValueOf(index);
      if (!member || *member + 1 >= operands.size()) return std::nullopt;
      return Step{operands[*member + 1]};
    }
    case spv::OpTypeArray: return Step{operands[1], types.ValueOf(operands[2])};
    case spv::OpTypeRuntimeArray: return Step{operands[1]};
    case spv::OpTypeMatrix:
    case spv::OpTypeVector: return Step{operands[1], operands[2]};
    default: return std::nullopt;
  }
}

/// Writes what keeps an integer at most a limit, as an unsigned 32-bit value: one above the limit becomes the limit.
/// The instructions go into a list that the caller puts ahead of the value's use.
class AtMost {
 public:
  AtMost(SpirvModule& module, SpirvId uintType, SpirvId boolType)
      : m_module(module), m_uintType(uintType), m_boolType(boolType) {}

  /// `value` as an unsigned 32-bit integer: converted where it is wider, reinterpreted where it is signed. `type` is
  /// its type's definition, where it is known.
  SpirvId Unsigned(std::vector<Instruction>& clamps, SpirvId value, const Instruction* type) const {
    const bool isInt = type && type->op == spv::OpTypeInt;
    if (isInt && type->operands[0] == m_uintType) return value;
    const SpirvId converted = m_module.NewId();
    clamps.push_back({isInt && type->operands[1] != 32 ? spv::OpUConvert : spv::OpBitcast,
                      {m_uintType, converted, value}});
    return converted;
  }

  SpirvId UintType() const { return m_uintType; }

  /// `value`, of the integer type `type`, kept below `count`, an unsigned 32-bit integer that is at least 1. `one` is
  /// the constant.
  SpirvId ClampBelow(std::vector<Instruction>& clamps, SpirvId value, const Instruction* type, SpirvId count,
                     SpirvId one) const {
    const SpirvId last = m_module.NewId();
    clamps.push_back({spv::OpISub, {m_uintType, last, count, one}});
    return Clamp(clamps, value, type, last);
  }

  /// `value`, of the integer type `type`, kept at most `last`, an unsigned 32-bit integer.
  SpirvId Clamp(std::vector<Instruction>& clamps, SpirvId value, const Instruction* type, SpirvId last) const {
    const SpirvId asUnsigned = Unsigned(clamps, value, type);
    const SpirvId inRange = m_module.NewId();
    const SpirvId clamped = m_module.NewId();
    clamps.push_back({spv::OpULessThanEqual, {m_boolType, inRange, asUnsigned, last}});
    clamps.push_back({spv::OpSelect, {m_uintType, clamped, inRange, asUnsigned, last}});
    return clamped;
  }

 private:
  SpirvModule& m_module;
  SpirvId m_uintType;
  SpirvId m_boolType;
};

}  // namespace

void SpirvModule::ClampComputedIndices() {
  const AtMost atMost(*this, IntegerType(32), FindOrAddType(spv::OpTypeBool, {}));
  TypeTable types(m_globals, m_idBound);
  std::unordered_map<uint32_t, SpirvId> constants;  // by value
  const auto constant = [&](uint32_t value) {
    const auto [at, isNew] = constants.try_emplace(value);
    if (isNew) at->second = Constant(value);
    return at->second;
  };
  // Of access chains that end at an array of run-time size in a buffer's block.
  std::unordered_map<SpirvId, RuntimeArray> runtimeArrays;

  // What keeps the indices of one access chain in bounds, made ahead of it.
  const auto clampChain = [&](Instruction* instruction, std::vector<Instruction>& clamps) {
    Operands& operands = instruction->operands;  // result type, result, base, indices
    const SpirvId base = operands[kChainBase];
    const Instruction* pointer = types.Find(types.TypeOf(base));
    if (!pointer || pointer->op != spv::OpTypePointer) return;
    const auto storage = static_cast<spv::StorageClass>(pointer->operands[1]);
    SpirvId type = pointer->operands[2];
    // The array of run-time size that ends the block `structure`, whose member the index at `position` chooses: a
    // pointer to the block, made of the indices before that one where it must be.
    const auto measure = [&](size_t position, SpirvId structure) -> std::optional<RuntimeArray> {
      if (!IsMeasurable(storage)) return std::nullopt;
      const std::optional<uint32_t> member = types.ValueOf(operands[position]);
      if (!member) return std::nullopt;
      if (position == kFirstIndex) return RuntimeArray{base, *member};
      const SpirvId block = NewId();
      Instruction chain{instruction->op, {PointerType(storage, structure), block, base}};
      chain.operands.insert(chain.operands.end(), operands.begin() + kFirstIndex,
                            operands.begin() + static_cast<ptrdiff_t>(position));
      clamps.push_back(std::move(chain));
      return RuntimeArray{block, *member};
    };

    SpirvId structure = 0;  // of which the previous step chose a member
    size_t position = kFirstIndex;
    for (; position < operands.size(); ++position) {
      const SpirvId index = operands[position];
      const Instruction* definition = types.Find(type);
      const spv::Op from = definition ? definition->op : spv::OpNop;
      const std::optional<Step> step = TakeStep(types, type, index);
      if (!step) break;
      const SpirvId container = std::exchange(type, step->type);
      const SpirvId chosenFrom = std::exchange(structure, from == spv::OpTypeStruct ? container : 0);
      if (from == spv::OpTypeRuntimeArray) {
        // One past the length reads the last element; the binding holds at least one (DescriptorResolver.h).
        const auto chained = position == kFirstIndex ? runtimeArrays.find(base) : runtimeArrays.end();
        const std::optional<RuntimeArray> array = chosenFrom                       ? measure(position - 1, chosenFrom)
                                                  : chained != runtimeArrays.end() ? std::optional(chained->second)
                                                                                   : std::nullopt;
        if (!array || types.ValueOf(index) == 0u) continue;
        const SpirvId one = constant(1);
        const Instruction* indexType = types.Find(types.TypeOf(index));
        if (!indexType || indexType->op != spv::OpTypeInt) break;
        const SpirvId length = NewId();
        clamps.push_back({spv::OpArrayLength, {atMost.UintType(), length, array->block, array->member}});
        operands[position] = atMost.ClampBelow(clamps, index, indexType, length, one);
        continue;
      }
      if (!step->count || *step->count == 0) continue;
      // glslang writes no constant index past the end, but a module from a process taken over may, and the
      // validator lets one through: it takes the last element too.
      if (const std::optional<uint32_t> value = types.ValueOf(index)) {
        if (*value >= *step->count) operands[position] = constant(*step->count - 1);
        continue;
      }
      // The last index first: making its constant may move the globals, and with them the index's type.
      const SpirvId last = constant(*step->count - 1);
      const Instruction* indexType = types.Find(types.TypeOf(index));
      if (!indexType || indexType->op != spv::OpTypeInt) break;
      operands[position] = atMost.Clamp(clamps, index, indexType, last);
    }
    // A chain that stops at such an array leaves its indices to the chains that continue from it.
    const Instruction* reached = types.Find(type);
    if (position == operands.size() && structure && reached && reached->op == spv::OpTypeRuntimeArray) {
      if (const std::optional<RuntimeArray> array = measure(position - 1, structure))
        runtimeArrays.emplace(operands[1], *array);
    }
  };
  // A component that code chooses of a vector value: past its end the device gives what it likes, a value of another
  // draw's among them, where one past the end of a variable's reads the last.
  const auto clampComponent = [&](Instruction& instruction, std::vector<Instruction>& clamps) {
    // Of OpVectorExtractDynamic: type, result, vector, index; of OpVectorInsertDynamic, the component before it.
    const size_t at = instruction.op == spv::OpVectorExtractDynamic ? kExtractedComponent : kInsertedComponent;
    if (at >= instruction.operands.size()) return;
    const Instruction* vector = types.Find(types.TypeOf(instruction.operands[kChainBase]));
    const SpirvId index = instruction.operands[at];
    const Instruction* indexType = types.Find(types.TypeOf(index));
    if (!vector || vector->op != spv::OpTypeVector || !indexType || indexType->op != spv::OpTypeInt) return;
    const uint32_t last = vector->operands[2] - 1;  // result, component type, count
    if (const std::optional<uint32_t> value = types.ValueOf(index)) {
      if (*value > last) instruction.operands[at] = constant(last);
      return;
    }
    const SpirvId most = constant(last);
    indexType = types.Find(types.TypeOf(index));  // making the constant may move the globals
    instruction.operands[at] = atMost.Clamp(clamps, index, indexType, most);
  };

  // The code is copied once, however many chains it clamps: a module can hold tens of thousands.
  Instructions code;
  code.reserve(m_code.size());
  std::vector<Instruction> clamps;
  for (Instruction& instruction : m_code) {
    types.AddValue(instruction);
    clamps.clear();
    if (IsAccessChain(instruction.op)) clampChain(&instruction, clamps);
    if (instruction.op == spv::OpVectorExtractDynamic || instruction.op == spv::OpVectorInsertDynamic)
      clampComponent(instruction, clamps);
    std::ranges::move(clamps, std::back_inserter(code));
    code.push_back(std::move(instruction));
  }
  m_code = std::move(code);
}

}  // namespace gfx

namespace gfx {

void SpirvModule::ClampPatchVertexIndices() {
  const auto isDecorated = [&](SpirvId target, spv::Decoration decoration) {
    return std::ranges::any_of(m_decorations, [&](const Instruction& instruction) {
      return instruction.op == spv::OpDecorate && instruction.operands[0] == target &&
             instruction.operands[1] == decoration;
    });
  };
  // The inputs of each vertex: arrays in the Input class, but for those of the patch.
  std::unordered_set<SpirvId> vertexInputs;
  for (const Instruction& global : m_globals) {
    if (global.op != spv::OpVariable || global.operands[2] != spv::StorageClassInput) continue;
    const SpirvId variable = global.operands[1];
    if (Definition(PointeeType(global.operands[0])).op == spv::OpTypeArray &&
        !isDecorated(variable, spv::DecorationPatch)) {
      vertexInputs.insert(variable);
    }
  }
  const auto readsAVertex = [&](const Instruction& instruction) {
    return IsAccessChain(instruction.op) && instruction.operands.size() > kFirstIndex &&
           vertexInputs.contains(instruction.operands[kChainBase]);
  };
  if (std::ranges::none_of(m_code, readsAVertex)) return;

  const SpirvId uintType = IntegerType(32);
  const AtMost atMost(*this, uintType, FindOrAddType(spv::OpTypeBool, {}));
  const SpirvId one = Constant(1);
  SpirvId vertexCount = FindBuiltIn(spv::BuiltInPatchVertices).value_or(0);
  if (!vertexCount) {
    vertexCount = AddVariable(spv::StorageClassInput, uintType);
    Decorate(vertexCount, spv::DecorationBuiltIn, spv::BuiltInPatchVertices);
  }
  const SpirvId countType = VariableType(vertexCount);
  TypeTable types(m_globals, m_idBound);

  // The code is copied once, however many reads it clamps: each read of a vertex's input is a chain that weighs little.
  Instructions code;
  code.reserve(m_code.size());
  std::vector<Instruction> clamps;
  for (Instruction& instruction : m_code) {
    types.AddValue(instruction);
    const SpirvId index = readsAVertex(instruction) ? instruction.operands[kFirstIndex] : 0;
    const Instruction* indexType = index != 0 ? types.Find(types.TypeOf(index)) : nullptr;
    if (indexType && indexType->op == spv::OpTypeInt) {
      clamps.clear();
      // Past the patch's vertices, the last of them.
      const SpirvId count = NewId();
      clamps.push_back({spv::OpLoad, {countType, count, vertexCount}});
      const SpirvId unsignedCount = atMost.Unsigned(clamps, count, types.Find(countType));
      instruction.operands[kFirstIndex] = atMost.ClampBelow(clamps, index, indexType, unsignedCount, one);
      for (const Instruction& clamp : clamps) types.AddValue(clamp);
      std::ranges::move(clamps, std::back_inserter(code));
    }
    code.push_back(std::move(instruction));
  }
  m_code = std::move(code);
}

}  // namespace gfx

namespace gfx {

void SpirvModule::ClampInterpolatedSamples(uint32_t samples) {
  const SpirvId glslInstructions = FindGlslInstructions();
  // Type, result, set, instruction, interpolant, sample.
  constexpr size_t kSampleOperand = 5;
  const auto isAtSample = [&](const Instruction& instruction) {
    return instruction.op == spv::OpExtInst && instruction.operands.size() > kSampleOperand &&
           instruction.operands[2] == glslInstructions && instruction.operands[3] == GLSLstd450InterpolateAtSample;
  };
  if (!glslInstructions || std::ranges::none_of(m_code, isAtSample)) return;

  const AtMost atMost(*this, IntegerType(32), FindOrAddType(spv::OpTypeBool, {}));
  const SpirvId last = Constant(std::max(samples, 1u) - 1);
  TypeTable types(m_globals, m_idBound);
  for (auto instruction = m_code.begin(); instruction != m_code.end(); ++instruction) {
    types.AddValue(*instruction);
    if (!isAtSample(*instruction)) continue;
    const SpirvId sample = instruction->operands[kSampleOperand];
    std::vector<Instruction> clamps;
    instruction->operands[kSampleOperand] = atMost.Clamp(clamps, sample, types.Find(types.TypeOf(sample)), last);
    for (const Instruction& clamp : clamps) types.AddValue(clamp);
    instruction = m_code.insert(instruction, clamps.begin(), clamps.end()) + static_cast<ptrdiff_t>(clamps.size());
  }
}

}  // namespace gfx

namespace gfx {

namespace {

// Of OpImageFetch and OpImageRead: result type, result, image, coordinate, and the image operands' mask and operands.
constexpr size_t kReadImage = 2;
constexpr size_t kReadCoordinate = 3;
constexpr size_t kReadMask = 4;

bool ReadsTexels(const SpirvModule::Instruction& instruction) {
  return (instruction.op == spv::OpImageFetch || instruction.op == spv::OpImageRead) &&
         instruction.operands.size() > kReadCoordinate;
}

// Of OpImageQuerySizeLod: result type, result, image, level.
constexpr size_t kQueriedLevel = 3;

bool QueriesLevelSize(const SpirvModule::Instruction& instruction) {
  return instruction.op == spv::OpImageQuerySizeLod && instruction.operands.size() == kQueriedLevel + 1;
}

bool ReadsOrMeasures(const SpirvModule::Instruction& instruction) {
  return ReadsTexels(instruction) || QueriesLevelSize(instruction);
}

/// Where each image operand that moves a read stands among an instruction's operands, past the mask.
struct ReadOperands {
  std::optional<size_t> lod, offset, sample;
  bool isKnown = true;  ///< every bit of the mask is one whose operands are counted
};

ReadOperands FindReadOperands(const SpirvModule::Operands& operands) {
  ReadOperands found;
  if (operands.size() <= kReadMask) return found;
  // The operands follow the mask in the order of its bits, each bit with this many.
  struct Bit {
    spv::ImageOperandsMask bit;
    size_t count;
  };
  constexpr Bit kBits[] = {
      {spv::ImageOperandsBiasMask, 1},           {spv::ImageOperandsLodMask, 1},
      {spv::ImageOperandsGradMask, 2},           {spv::ImageOperandsConstOffsetMask, 1},
      {spv::ImageOperandsOffsetMask, 1},         {spv::ImageOperandsConstOffsetsMask, 1},
      {spv::ImageOperandsSampleMask, 1},         {spv::ImageOperandsMinLodMask, 1},
      {spv::ImageOperandsMakeTexelAvailableMask, 1}, {spv::ImageOperandsMakeTexelVisibleMask, 1},
      {spv::ImageOperandsNonPrivateTexelMask, 0},    {spv::ImageOperandsVolatileTexelMask, 0},
      {spv::ImageOperandsSignExtendMask, 0},     {spv::ImageOperandsZeroExtendMask, 0},
      {spv::ImageOperandsNontemporalMask, 0},    {spv::ImageOperandsOffsetsMask, 1}};
  uint32_t mask = operands[kReadMask];
  size_t at = kReadMask + 1;
  for (const Bit& bit : kBits) {
    const auto value = static_cast<uint32_t>(bit.bit);
    if (!(mask & value)) continue;
    mask &= ~value;
    if (bit.bit == spv::ImageOperandsLodMask) found.lod = at;
    if (bit.bit == spv::ImageOperandsConstOffsetMask || bit.bit == spv::ImageOperandsOffsetMask) found.offset = at;
    if (bit.bit == spv::ImageOperandsSampleMask) found.sample = at;
    at += bit.count;
  }
  found.isKnown = mask == 0 && at == operands.size();
  return found;
}

/// The components of a coordinate into an image of this dimension, its layer included (of a cube, its face among the
/// faces of all its cubes); 0 for those that no fetch or read reaches by a coordinate (input attachments).
uint32_t CoordinateComponents(uint32_t dimension, bool isArrayed) {
  switch (static_cast<spv::Dim>(dimension)) {
    case spv::Dim1D:
    case spv::DimBuffer: return 1 + isArrayed;
    case spv::Dim2D:
    case spv::DimRect: return 2 + isArrayed;
    case spv::Dim3D:
    case spv::DimCube: return 3;
    default: return 0;
  }
}

constexpr uint32_t kCubeFaces = 6;

}  // namespace

void SpirvModule::ClampImageReads() {
  if (std::ranges::none_of(m_code, ReadsOrMeasures)) return;
  RequireCapability(spv::CapabilityImageQuery);
  const SpirvId uintType = IntegerType(32);
  const SpirvId boolType = FindOrAddType(spv::OpTypeBool, {});
  const AtMost atMost(*this, uintType, boolType);
  const SpirvId zero = Constant(0);
  const SpirvId one = Constant(1);
  const SpirvId faces = Constant(kCubeFaces);
  // Of each count of components: the unsigned type, the boolean type and the constant of ones.
  struct Vectors {
    SpirvId uints = 0, bools = 0, ones = 0;
  };
  std::array<Vectors, 5> vectors{};
  vectors[1] = {uintType, boolType, one};
  for (uint32_t count = 2; count <= 4; ++count) {
    const SpirvId uints = FindOrAddType(spv::OpTypeVector, {uintType, count});
    const SpirvId ones = count == 2   ? AddConstant(spv::OpConstantComposite, uints, {one, one})
                         : count == 3 ? AddConstant(spv::OpConstantComposite, uints, {one, one, one})
                                      : AddConstant(spv::OpConstantComposite, uints, {one, one, one, one});
    vectors[count] = {uints, FindOrAddType(spv::OpTypeVector, {boolType, count}), ones};
  }
  // Nothing is added to the globals past here, so what the table finds there stays where it is.
  TypeTable types(m_globals, m_idBound);
  const auto last = [&](std::vector<Instruction>& clamps, spv::Op query, SpirvId type, SpirvId image, SpirvId ones) {
    const SpirvId count = NewId();
    const SpirvId least = NewId();
    clamps.push_back({query, {type, count, image}});
    clamps.push_back({spv::OpISub, {type, least, count, ones}});
    return least;
  };

  for (auto instruction = m_code.begin(); instruction != m_code.end(); ++instruction) {
    types.AddValue(*instruction);
    if (QueriesLevelSize(*instruction)) {
      // The size of a level past the image's levels is undefined: the last level's answers for it.
      Operands& operands = instruction->operands;
      std::vector<Instruction> clamps;
      operands[kQueriedLevel] =
          atMost.Clamp(clamps, operands[kQueriedLevel], types.Find(types.TypeOf(operands[kQueriedLevel])),
                       last(clamps, spv::OpImageQueryLevels, uintType, operands[kReadImage], one));
      for (const Instruction& clamp : clamps) types.AddValue(clamp);
      instruction = m_code.insert(instruction, clamps.begin(), clamps.end()) + static_cast<ptrdiff_t>(clamps.size());
      continue;
    }
    if (!ReadsTexels(*instruction)) continue;
    Operands& operands = instruction->operands;
    const SpirvId image = operands[kReadImage];
    const Instruction* imageType = types.Find(types.TypeOf(image));
    if (!imageType || imageType->op != spv::OpTypeImage) continue;
    // Result, sampled type, dimension, depth, arrayed, multisampled, sampled.
    const Operands& shape = imageType->operands;
    const bool isMultisampled = shape[5] != 0;
    const bool hasLevels = !isMultisampled && shape[2] != spv::DimBuffer && shape[6] == 1;
    const uint32_t components = CoordinateComponents(shape[2], shape[4] != 0);
    const Instruction* coordinateType = types.Find(types.TypeOf(operands[kReadCoordinate]));
    const uint32_t given = !coordinateType                            ? 0
                           : coordinateType->op == spv::OpTypeInt    ? 1
                           : coordinateType->op == spv::OpTypeVector ? coordinateType->operands[2]
                                                                     : 0;
    ReadOperands read = FindReadOperands(operands);
    if (components == 0 || given != components || !read.isKnown) continue;
    const Vectors& vector = vectors[components];
    std::vector<Instruction> clamps;

    // The level first, as the size is that of the level read; then the offset, which moves the coordinate.
    SpirvId level = zero;
    if (read.lod) {
      level = atMost.Clamp(clamps, operands[*read.lod], types.Find(types.TypeOf(operands[*read.lod])),
                           last(clamps, spv::OpImageQueryLevels, uintType, image, one));
      operands[*read.lod] = level;
    }
    SpirvId coordinate = operands[kReadCoordinate];
    if (read.offset) {
      const SpirvId moved = NewId();
      clamps.push_back({spv::OpIAdd, {types.TypeOf(coordinate), moved, coordinate, operands[*read.offset]}});
      coordinate = moved;
      const uint32_t bit = static_cast<uint32_t>(operands[kReadMask] & (spv::ImageOperandsConstOffsetMask |
                                                                         spv::ImageOperandsOffsetMask));
      operands[kReadMask] &= ~bit;
      operands.erase(operands.begin() + static_cast<ptrdiff_t>(*read.offset));
      if (read.sample > read.offset) --*read.sample;
    }
    SpirvId size = NewId();
    if (hasLevels) {
      clamps.push_back({spv::OpImageQuerySizeLod, {vector.uints, size, image, level}});
    } else if (shape[2] != spv::DimCube) {
      clamps.push_back({spv::OpImageQuerySize, {vector.uints, size, image}});
    } else {
      // A cube's size is its faces' and, of an array of them, the number of cubes: a coordinate picks a face of one.
      const bool isArrayed = shape[4] != 0;
      clamps.push_back({spv::OpImageQuerySize, {vectors[isArrayed ? 3 : 2].uints, size, image}});
      const SpirvId width = NewId(), height = NewId(), layers = NewId();
      clamps.push_back({spv::OpCompositeExtract, {uintType, width, size, 0}});
      clamps.push_back({spv::OpCompositeExtract, {uintType, height, size, 1}});
      if (isArrayed) {
        const SpirvId cubes = NewId();
        clamps.push_back({spv::OpCompositeExtract, {uintType, cubes, size, 2}});
        clamps.push_back({spv::OpIMul, {uintType, layers, cubes, faces}});
      }
      size = NewId();
      clamps.push_back({spv::OpCompositeConstruct, {vector.uints, size, width, height, isArrayed ? layers : faces}});
    }
    const SpirvId lastTexel = NewId();
    clamps.push_back({spv::OpISub, {vector.uints, lastTexel, size, vector.ones}});
    SpirvId asUnsigned = coordinate;
    if (types.TypeOf(operands[kReadCoordinate]) != vector.uints) {
      asUnsigned = NewId();
      clamps.push_back({spv::OpBitcast, {vector.uints, asUnsigned, coordinate}});
    }
    const SpirvId inRange = NewId();
    const SpirvId clamped = NewId();
    clamps.push_back({spv::OpULessThanEqual, {vector.bools, inRange, asUnsigned, lastTexel}});
    clamps.push_back({spv::OpSelect, {vector.uints, clamped, inRange, asUnsigned, lastTexel}});
    operands[kReadCoordinate] = clamped;

    if (read.sample) {
      operands[*read.sample] =
          atMost.Clamp(clamps, operands[*read.sample], types.Find(types.TypeOf(operands[*read.sample])),
                       last(clamps, spv::OpImageQuerySamples, uintType, image, one));
    }
    if (operands.size() == kReadMask + 1 && operands[kReadMask] == 0) operands.pop_back();
    for (const Instruction& clamp : clamps) types.AddValue(clamp);
    instruction = m_code.insert(instruction, clamps.begin(), clamps.end()) + static_cast<ptrdiff_t>(clamps.size());
  }
}

}  // namespace gfx
