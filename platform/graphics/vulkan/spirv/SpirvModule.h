#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glslang/SPIRV/spirv.hpp>

namespace gfx {

using SpirvId = uint32_t;
using SpirvWords = std::vector<uint32_t>;

/// A SPIR-V module taken apart for editing. Ids keep their values, so those of ShaderReflection stay good.
/// It knows the forms that glslang emits, with one entry point that lists every global variable. The operands of the
/// instructions that it read share memory that the module owns: an instruction moved out of the module must not
/// outlive it (a copy may).
class SpirvModule {
 public:
  using Operands = std::pmr::vector<uint32_t>;
  struct Instruction {
    spv::Op op = spv::OpNop;
    /// Everything after the opcode, the result type and the result id included.
    Operands operands;
  };
  using Instructions = std::vector<Instruction>;

  /// `words` must be well formed, which reflecting them proves.
  explicit SpirvModule(std::span<const uint32_t> words);
  /// A copy's operands are its own; a module moved in brings the memory of its operands along.
  SpirvModule(const SpirvModule& other) = default;
  SpirvModule(SpirvModule&& other) noexcept = default;
  SpirvModule& operator=(const SpirvModule& other);
  SpirvModule& operator=(SpirvModule&& other) noexcept;
  ~SpirvModule() = default;

  /// Calls `visit(op, operands)` for each instruction of a module, in order, where `operands` are the words after the
  /// opcode. False, after the instructions that fit, when a length is wrong.
  template <class Visit>
  static bool ForEachInstruction(std::span<const uint32_t> words, Visit&& visit);
  SpirvWords Assemble() const;
  /// A literal string: four characters to a word, the first in the lowest byte, up to the first zero.
  static std::string DecodeString(std::span<const uint32_t> words);

  SpirvId NewId() { return m_idBound++; }
  bool HasCapability(spv::Capability capability) const;
  void RequireCapability(spv::Capability capability);
  void SetAddressingModel(spv::AddressingModel model);

  // Types, constants and global variables.
  const Instruction& Definition(SpirvId id) const;
  SpirvId PointeeType(SpirvId pointerType) const;
  SpirvId VariableType(SpirvId variable) const { return PointeeType(Definition(variable).operands[0]); }
  SpirvId IntegerType(uint32_t bits, bool isSigned = false);
  SpirvId PointerType(spv::StorageClass storage, SpirvId pointee);
  SpirvId Constant(uint32_t value);
  SpirvId Zero(SpirvId type);
  /// (0, 0, 0, 1) for a vector of four 32-bit components, otherwise zero.
  SpirvId DefaultAttribute(SpirvId type);
  SpirvId AddStruct();
  /// Returns the new member's index. `type` must be a scalar.
  uint32_t AddMember(SpirvId structure, SpirvId type);
  SpirvId AddVariable(spv::StorageClass storage, SpirvId type);
  /// No code may refer to the variable any more.
  void RemoveVariable(SpirvId variable);
  /// Takes a variable out of the stage's interface: it becomes a private one that starts as `initializer`.
  void MakePrivate(SpirvId variable, SpirvId initializer);

  // Decorations. Setting one replaces its earlier value.
  void Decorate(SpirvId target, spv::Decoration decoration, std::optional<uint32_t> value = {});
  void DecorateMember(SpirvId structure, uint32_t member, spv::Decoration decoration,
                      std::optional<uint32_t> value = {});
  /// From the target itself and from its members.
  void Undecorate(SpirvId target, spv::Decoration decoration);
  std::optional<SpirvId> FindBuiltIn(spv::BuiltIn builtIn) const;

  // Code.
  Instructions& Code() { return m_code; }
  /// The function of the entry point.
  SpirvId EntryFunction() const;
  bool Executes(spv::Op op) const;
  /// Gives the access chains that start at `root` pointer types of `storage`, and calls `onLoad` for each load
  /// through `root` or one of them. Where `storage` is no input, what interpolated one of them loads it instead.
  void RetypeAccesses(SpirvId root, spv::StorageClass storage, const std::function<void(Instruction&)>& onLoad = {});
  /// Makes every index into the array `variable` that is above `last` read element `last`.
  void ClampIndices(SpirvId variable, uint32_t last);
  /// Makes every index that code computes, into an array, a matrix or a vector of known size, stay within it: one
  /// above the last reaches the last. So does every index into the array of run-time size that ends a block of a
  /// bound buffer, by the length that the device gives it, which must be one at least. Other arrays of run-time size
  /// keep their indices.
  void ClampComputedIndices();
  /// Of a tessellation stage: makes every index into the inputs of each vertex that is past the patch's vertices read
  /// the last of them. Their arrays are as long as the largest patch, and past the patch's own lies what it was not
  /// given.
  void ClampPatchVertexIndices();
  /// Of a fragment stage: makes every sample that code interpolates at, past the last of `samples`, the last. The
  /// device reads a table of sample positions with it: past its end lies the host's memory.
  void ClampInterpolatedSamples(uint32_t samples);
  /// Makes every texel that code fetches or reads from an image lie within it: a coordinate past the image's size, of
  /// the level read, reads its last texel; so does a level past its levels and a sample past its samples, each the
  /// last. An offset joins the coordinate. Past an image lies what the device keeps beside it.
  void ClampImageReads();
  /// Makes every signed division and remainder of the lowest number by -1 divide it by 1: the processor that runs the
  /// software device's shaders traps on the quotient that does not fit, which ends the host. The quotient wraps, as
  /// SPIR-V lets it, and the remainder is 0.
  void GuardSignedDivisions();
  /// Makes every block that ends as unreachable return, a function that returns a value with zero. A device's compiler
  /// takes such a block as one that never runs, and may drop the checks on the paths to it that keep its code in
  /// bounds; glslang ends only blocks that no path reaches so, but a compiler process taken over may end any.
  void ReturnWhereUnreachable();
  /// Of a geometry stage: makes every emit past the vertices that the stage declares it emits at most do nothing. The
  /// device's compiler takes that number on trust, and may keep room for no more.
  void BoundEmittedVertices();
  /// Has every variable of a function, and every private global, that has no initialiser start as zero, where its type
  /// holds values alone: without one it holds what the device left in its memory, which on another device may be
  /// another draw's data. A function's variable that every path stores whole before any other use keeps none
  /// (FindStoredBeforeUse). Every undefined value whose type holds values alone becomes zero too.
  void ZeroUninitialisedVariables();

 private:
  SpirvId FindOrAddType(spv::Op op, std::initializer_list<uint32_t> arguments);
  SpirvId AddConstant(spv::Op op, SpirvId type, std::initializer_list<uint32_t> arguments);
  Instructions::iterator FindGlobal(SpirvId id);
  Instruction& Preamble(spv::Op op);
  /// The id of GLSL's extended instructions, or 0 where the module imports none.
  SpirvId FindGlslInstructions() const;
  void RemoveDecorations(SpirvId target);

  /// Of the operands read, declared ahead of the instructions, which give their room back to it when they go. Copies
  /// share it, but their operands are in the default memory.
  std::shared_ptr<std::pmr::monotonic_buffer_resource> m_operandMemory;
  SpirvWords m_header;
  SpirvId m_idBound = 0;
  Instructions m_preamble;  // from the capabilities to the debug names
  Instructions m_decorations;
  Instructions m_globals;
  Instructions m_code;
};

template <class Visit>
bool SpirvModule::ForEachInstruction(std::span<const uint32_t> words, Visit&& visit) {
  constexpr size_t kHeaderWords = 5;
  if (words.size() < kHeaderWords) return false;
  for (words = words.subspan(kHeaderWords); !words.empty();) {
    const size_t length = words[0] >> spv::WordCountShift;
    if (length == 0 || length > words.size()) return false;
    visit(static_cast<spv::Op>(words[0] & spv::OpCodeMask), words.subspan(1, length - 1));
    words = words.subspan(length);
  }
  return true;
}

}  // namespace gfx
