// The host's reader of the modules that client stages' compiler processes return: what it refuses of words that a
// taken-over process could write. That it reads each word as SPIRV-Tools does is the oracle of the fuzz target
// `spirv-words`, which the replay of its seeds runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <glslang/SPIRV/GLSL.std.450.h>
#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/FunctionMatch.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"

namespace {

using Words = std::vector<uint32_t>;

// A module opens with five words: magic number, version, generator, bound and schema. Instructions
// start right after them.
constexpr size_t kHeaderWords = 5;
// Ids have to be below the bound, so the bound itself is the smallest id out of range.
constexpr size_t kBoundWord = 3;

// Compiled once and shared by the tests, which therefore change only copies. The source is picked
// for the instructions that the faults look for: sin gives an OpExtInst, kSteps an OpSpecConstant
// and the sum an OpFAdd.
const Words& CompiledStage() {
  static const Words s_words = gfx::CompileGlsl({.stage = vShader::Stage::Fragment,
                                                  .name = "reader.frag",
                                                  .text = R"(layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
layout(constant_id = 1) const int kSteps = 3;
void main() {
  float sum = 0.0;
  for (int i = 0; i < kSteps; ++i) sum += sin(uv.x * float(i));
  color = vec4(sum, uv, 1.0);
})"}).value();
  return s_words;
}

/// The offset of the first instruction of `op`.
size_t Find(const Words& words, spv::Op op) {
  // Steps by the word count in the high half of each instruction's first word. A count of zero
  // would never advance, so faults search the words before they damage them.
  for (size_t at = kHeaderWords; at < words.size(); at += words[at] >> spv::WordCountShift) {
    if ((words[at] & spv::OpCodeMask) == op) return at;
  }
  ADD_FAILURE() << "no instruction " << op;
  // Still an offset inside the module, so the caller can index with it after the failure is
  // reported.
  return kHeaderWords;
}

uint32_t Length(const Words& words, size_t at) { return words[at] >> spv::WordCountShift; }

// Changes only the count in the first word and moves nothing, so a wrong length makes the
// instruction claim words of its neighbour or of nothing at all.
void SetLength(Words& words, size_t at, uint32_t length) {
  words[at] = length << spv::WordCountShift | (words[at] & spv::OpCodeMask);
}

/// Adds a word at the end of the instruction at `at`.
void Lengthen(Words& words, size_t at, uint32_t word) {
  const uint32_t length = Length(words, at);
  // Later instructions move up by one word, so offsets found behind this one are stale afterwards.
  // An OpFAdd of 5 words becomes a well-formed record of 6, wrong only in its operands.
  words.insert(words.begin() + static_cast<ptrdiff_t>(at + length), word);
  SetLength(words, at, length + 1);
}

struct Fault {
  const char* what;
  // Damages a copy of the compiled stage in place; `what` names the fault when a reader accepts
  // it.
  std::function<void(Words&)> write;
};

// Each entry breaks one rule and leaves the rest intact as far as it can, so that no other check
// refuses the module in its place. For the id that nothing defines, the old bound becomes the
// operand and the bound is raised by one: the id is in range, yet has no definition.
const Fault kFaults[] = {
    {"another byte order", [](Words& words) { words[0] = __builtin_bswap32(words[0]); }},
    {"a version past 1.6", [](Words& words) { words[1] = 0x00010700; }},
    {"a bound past the words", [](Words& words) { words[kBoundWord] = static_cast<uint32_t>(words.size() + 1); }},
    {"a word count of zero", [](Words& words) { SetLength(words, kHeaderWords, 0); }},
    {"a word count past the module",
     [](Words& words) {
       // The stage has one function, so its end is the module's last instruction, and one more
       // word reaches past the module.
       const size_t last = Find(words, spv::OpFunctionEnd);
       SetLength(words, last, Length(words, last) + 1);
     }},
    {"a kernel's type where a shader's stands",  // of the same shape
     [](Words& words) {
       const size_t at = Find(words, spv::OpTypeVoid);
       // Both types take two words, so only the opcode in the low half changes: 0x00020013 becomes
       // 0x00020022.
       words[at] = Length(words, at) << spv::WordCountShift | spv::OpTypeEvent;
     }},
    {"a name without its terminating zero",
     [](Words& words) {
       const size_t at = Find(words, spv::OpName);
       // The name starts at the third word, behind the first word and the target id. None of the
       // bytes written is zero, so the string runs to the instruction's end without stopping.
       std::fill_n(words.begin() + static_cast<ptrdiff_t>(at + 2), Length(words, at) - 2, 0x41414141u);
     }},
    {"an id past the bound", [](Words& words) { words[Find(words, spv::OpName) + 1] = words[kBoundWord]; }},
    {"an id of zero", [](Words& words) { words[Find(words, spv::OpName) + 1] = 0; }},
    {"an operand too many", [](Words& words) { Lengthen(words, Find(words, spv::OpFAdd), 1); }},
    {"a constant wider than its type", [](Words& words) { Lengthen(words, Find(words, spv::OpSpecConstant), 0); }},
    {"an extended instruction that GLSL's set does not have",
     [](Words& words) { words[Find(words, spv::OpExtInst) + 4] = GLSLstd450Count; }},
    {"an import of a set that the host does not read",
     [](Words& words) { words[Find(words, spv::OpExtInstImport) + 2] ^= 1; }},
    {"an id in a decoration that takes none",
     [](Words& words) { words[Find(words, spv::OpDecorate) + 2] = spv::DecorationUniformId; }},
    {"a second definition of an id",
     [](Words& words) { words[Find(words, spv::OpTypeFloat) + 1] = words[Find(words, spv::OpTypeVoid) + 1]; }},
    {"a type used before its definition",
     [](Words& words) {
       const size_t pointer = Find(words, spv::OpTypePointer);
       // The pointed-to type is the fourth word. The highest id that the bound allows is in range,
       // so a check against the bound alone would let it pass.
       words[pointer + 3] = words[kBoundWord] - 1;
     }},
    {"an id that nothing defines",
     [](Words& words) { words[Find(words, spv::OpFAdd) + 3] = words[kBoundWord]++; }},
    {"a type where code takes a value",
     [](Words& words) { words[Find(words, spv::OpFAdd) + 3] = words[Find(words, spv::OpTypeFloat) + 1]; }},
    {"a constant where a type must stand",
     [](Words& words) { words[Find(words, spv::OpFAdd) + 1] = words[Find(words, spv::OpSpecConstant) + 2]; }},
};

TEST(SpirvReaderTest, ReadsWhatGlslangWritesAndRefusesEachFaultOfAProcess) {
  const Words& words = CompiledStage();
  std::vector<gfx::SpirvWord> kinds;
  // ReadSpirv gives one kind for each word, so an offset into the words is also an offset into the
  // kinds.
  ASSERT_TRUE(gfx::ReadSpirv(words, kinds));
  ASSERT_EQ(kinds.size(), words.size());
  // The entry point's function and interface are ids; its name is not.
  const size_t entry = Find(words, spv::OpEntryPoint);
  EXPECT_EQ(kinds[entry + 2], gfx::SpirvWord::Id);
  EXPECT_EQ(kinds[entry + 3], gfx::SpirvWord::Literal);
  // The interface ids come last, and the stage has some because it declares an input and an
  // output.
  EXPECT_EQ(kinds[entry + Length(words, entry) - 1], gfx::SpirvWord::Id);
  ASSERT_TRUE(gfx::ParsedModule::Parse(words).has_value());

  for (const Fault& fault : kFaults) {
    Words faulty = words;
    fault.write(faulty);
    EXPECT_FALSE(gfx::ParsedModule::Parse(faulty).has_value()) << fault.what;
    // Reading only the globals is no excuse: a fault inside main, such as those in its OpFAdd, has
    // to be refused too.
    EXPECT_FALSE(gfx::ParsedModule::Parse(faulty, gfx::ParsedModule::Scope::Globals).has_value()) << fault.what;
  }
}

TEST(SpirvReaderTest, RefusesEveryModuleCutShort) {
  const Words& words = CompiledStage();
  std::vector<bool> startsInstruction(words.size() + 1, false);
  // Marks the lengths at which a cut falls between two instructions. Such a cut leaves whole
  // instructions, so ReadSpirv is held to a refusal only at the other lengths.
  for (size_t at = kHeaderWords; at < words.size(); at += Length(words, at)) startsInstruction[at] = true;
  // Once the entry point names its function, a module without it is unfinished.
  const size_t entry = Find(words, spv::OpEntryPoint);
  // Starts at the bare header and stops one word short of the full module, which is valid.
  for (size_t size = kHeaderWords; size < words.size(); ++size) {
    const std::span<const uint32_t> cut(words.data(), size);
    std::vector<gfx::SpirvWord> kinds;
    if (!startsInstruction[size]) {
      EXPECT_FALSE(gfx::ReadSpirv(cut, kinds)) << size << " words";
    }
    if (size > entry) {
      EXPECT_FALSE(gfx::ParsedModule::Parse(cut).has_value()) << size << " words";
    }
  }
}

}  // namespace
