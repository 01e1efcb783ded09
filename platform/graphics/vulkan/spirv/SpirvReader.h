#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

/// What one word of a SPIR-V module is, as the grammar of its instruction lays the words out.
enum class SpirvWord : uint8_t {
  Literal,  ///< A header word, an opcode and word count, a number, a mask, an enumerant or part of a string.
  Id,       ///< An id that the instruction uses.
  Type,     ///< The type of the instruction's result.
  Result,   ///< The id that the instruction defines.
};

/// Reads a module that a compiler gave, which may come from a process that hostile code has taken over, as the
/// grammar of SPIR-V lays it out. What it proves, the host's checks and edits of a module take for granted: a header
/// of this machine's byte order, of version 1.6 or earlier, with a bound within the words; each instruction's word
/// count within the module; each opcode one that graphics and ray-tracing stages may hold (kernel and vendor
/// instructions are not read); each instruction's operands, in number and kind, those that its grammar gives, strings
/// terminated within their instruction; every id within the bound; a constant's literal and a switch's cases as wide as
/// their type, which is a number type defined ahead; extended instructions only of GLSL's set, of a number that it
/// has, or of a non-semantic set; each enumerant and mask, built-ins included, below 0x7FFFFFFF, the end of every
/// vocabulary's C++ type, into which the checks cast them, and image operands only of the bits that their type has. Enumerants are not checked against their vocabulary: the
/// checks compare them with the values that they allow, and the validator, which runs on the linked stage, with all.
/// Nor are definitions (see ReadSpirvModule). Any thread.
///
/// Fills `kinds` with what each word of the module is; false for words that break one of these rules.
bool ReadSpirv(std::span<const uint32_t> words, std::vector<SpirvWord>& kinds);

/// One instruction as ReadSpirvModule read it: views into the module's words and what each of them is.
struct SpirvInstruction {
  uint32_t op = 0;
  uint32_t type = 0;          ///< of its result, or 0 where it defines none with a type
  uint32_t result = 0;        ///< the id that it defines, or 0
  bool isInFunction = false;  ///< from OpFunction to OpFunctionEnd
  std::span<const uint32_t> words;  ///< the whole instruction
  std::span<const SpirvWord> kinds;
  /// The words after the opcode.
  std::span<const uint32_t> Operands() const { return words.subspan(1); }
};

/// Reads as ReadSpirv does, and proves in the same pass what the host's checks and edits of a module take for granted
/// and the grammar does not: each id defined once; every type, constant and global defined before what uses it, of
/// the kind that its place takes (a type where a type must stand, an array's length a constant, a pointer's type
/// declared ahead by a forward pointer); no type where code takes a value but as a function's type; and no id used that
/// nothing defines. The rest of SPIR-V's rules wait for the validator, which runs on the linked stage. Any thread.
///
/// Fills `kinds` as ReadSpirv does and `instructions` with each instruction, in order, which view `words` and `kinds`;
/// false for words that break one of these rules.
bool ReadSpirvModule(std::span<const uint32_t> words, std::vector<SpirvWord>& kinds,
                     std::vector<SpirvInstruction>& instructions);

}  // namespace gfx
