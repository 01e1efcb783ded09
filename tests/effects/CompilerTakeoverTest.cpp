// A compiler process taken over through a fault in glslang can return any module, and say that any of its functions
// are the engine's addressing code, which the allow-list does not check, or declare resources as the engine does. The
// host takes its word for none: each forgery of a real client hit stage below is refused with one message, and the rays
// draw as for a refused stage.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/ClientEffectTest.h"
#include "graphics/vCapabilitiesManager.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "graphics/vulkan/compiler/CompilerProtocol.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace {

using namespace test::pixels;
using ::testing::HasSubstr;

/// A client hit stage that draws green, through a function of its own that the engine's code never calls.
constexpr const char* kHonest =
    "vec4 g_colour = vec4(0.0);\n"
    "void Paint() { g_colour = vec4(0.0, 1.0, 0.0, 1.0); }\n"
    "void Forge(inout vec4 color) { Paint(); color = g_colour; }\n";
/// One that reads memory through an address of its own making, which the allow-list refuses unless its function is
/// exempt.
constexpr const char* kReading =
    "void Forge(inout vec4 color) { color = vec4(0.0, float(SBWord(uint64_t(4096u)).value), 0.0, 1.0); }\n";

/// One that indexes an array of its own with a computed index, which the host then edits to keep in bounds.
constexpr const char* kIndexing =
    "vec4 g_palette[4] = vec4[4](vec4(0.0, 1.0, 0.0, 1.0), vec4(0.0, 1.0, 0.0, 1.0), vec4(0.0, 1.0, 0.0, 1.0),\n"
    "                            vec4(0.0, 1.0, 0.0, 1.0));\n"
    "void Forge(inout vec4 color) { color = g_palette[gl_LaunchIDEXT.x % 4u]; }\n";

/// One that samples the program's textures at an index of its own, as the engine's vTextureLod does at the one given.
constexpr const char* kSampling =
    "vec4 Peek(uint iTexture, vec2 iAt, float iLOD) {\n"
    "  return textureLod(SBTextures2D[iTexture + 4096u], iAt, iLOD);\n"
    "}\n"
    "void Forge(inout vec4 color) { color = vec4(0.0, 1.0, 0.0, 1.0) + Peek(0u, vec2(0.5), 0.0); }\n";

/// One that loops and branches on values known only as it runs.
constexpr const char* kBranching =
    "void Forge(inout vec4 color) {\n"
    "  color = vec4(0.0, 1.0, 0.0, 1.0);\n"
    "  for (uint i = 0u; i < gl_LaunchIDEXT.x % 4u; ++i) color.r *= 0.5;\n"
    "  if (gl_LaunchIDEXT.y > 100000u) color.b = 1.0;\n"
    "}\n";

std::string Repeat(int count, const std::function<std::string(int)>& make) {
  std::string text;
  for (int i = 0; i < count; ++i) text += make(i);
  return text;
}

/// Heavy stages that the compiler's process refuses as weighing too much, whose refusal a process taken over drops.
const std::string kNestedBranches =
    "void Forge(inout vec4 color) {\n  float a = color.g + 1.0;\n" +
    Repeat(40, [](int i) { return "  if (a > " + std::to_string(i) + ".0) {\n"; }) +
    Repeat(400, [](int i) { return "  if (a > " + std::to_string(i) + ".5) a *= 0.5;\n"; }) + Repeat(40, [](int) { return "}"; }) +
    "\n  color = vec4(0.0, a, 0.0, 1.0);\n}\n";
const std::string kCallMultiplied =
    "float G(float x) {\n" + Repeat(20, [](int) { return "  x = sin(x);\n"; }) + "  return x;\n}\n" +
    "void Forge(inout vec4 color) {\n  float a = color.g;\n" + Repeat(100, [](int) { return "  a = G(a);\n"; }) +
    "  color = vec4(0.0, a, 0.0, 1.0);\n}\n";
const std::string kLongLoop =
    "void Forge(inout vec4 color) {\n  float a = color.g;\n  for (int i = 0; i < 100000; ++i) {\n" +
    Repeat(20, [](int) { return "    a = sin(a);\n"; }) + "  }\n  color = vec4(0.0, a, 0.0, 1.0);\n}\n";
const std::string kHugeSwitch =
    "void Forge(inout vec4 color) {\n  float a = color.g;\n  switch (int(gl_LaunchIDEXT.x)) {\n" +
    Repeat(3000, [](int i) { return "    case " + std::to_string(i) + ": a *= a; break;\n"; }) +
    "  }\n  color = vec4(0.0, a, 0.0, 1.0);\n}\n";
/// Branches nested past what the device's compiler recurses for, which weigh little: the process passes them, and 90
/// ended the host.
const std::string kNestedPastTheDevice =
    "void Forge(inout vec4 color) {\n  float a = color.g;\n" +
    Repeat(60, [](int i) { return "  if (a > " + std::to_string(i) + ".0) {\n    a *= 0.5;\n"; }) +
    Repeat(60, [](int) { return "}"; }) + "\n  color = vec4(0.0, a, 0.0, 1.0);\n}\n";

constexpr const char* kTooHeavy =
    "with its calls and loops written out, more than the 131072 that the device's compiler may take of a stage, in the "
    "function ";

/// A module as a list of instructions, each with its first word, to forge.
class Forgery {
 public:
  explicit Forgery(gfx::FrontEndResult& result) : m_result(result) {
    const std::vector<uint32_t>& words = result.words;
    constexpr size_t kHeaderWords = 5;
    m_header.assign(words.begin(), words.begin() + kHeaderWords);
    for (size_t at = kHeaderWords; at < words.size(); at += words[at] >> spv::WordCountShift) {
      m_instructions.emplace_back(words.begin() + at, words.begin() + at + (words[at] >> spv::WordCountShift));
    }
  }
  ~Forgery() {
    m_result.words = m_header;
    for (size_t at = 0; at < m_instructions.size(); ++at) {
      m_result.words.insert(m_result.words.end(), m_instructions[at].begin(), m_instructions[at].end());
      if (at == m_padAfter) m_result.words.insert(m_result.words.end(), m_padding, kNop);
    }
  }

  /// The full name of the function whose name starts with `prefix`, and its id.
  std::pair<std::string, uint32_t> Function(std::string_view prefix) const {
    for (const std::vector<uint32_t>& instruction : m_instructions) {
      if (Op(instruction) != spv::OpName) continue;
      const std::string name = gfx::SpirvModule::DecodeString(std::span(instruction).subspan(2));
      if (name.starts_with(prefix) && IsFunction(instruction[1])) return {name, instruction[1]};
    }
    ADD_FAILURE() << "no function " << prefix;
    return {};
  }

  void Rename(uint32_t id, const std::string& name) {
    for (std::vector<uint32_t>& instruction : m_instructions) {
      if (Op(instruction) != spv::OpName || instruction[1] != id) continue;
      instruction.resize(2);
      for (size_t at = 0; at <= name.size(); at += sizeof(uint32_t)) {
        uint32_t word = 0;
        for (size_t byte = 0; byte < sizeof(uint32_t) && at + byte < name.size(); ++byte) {
          word |= static_cast<uint32_t>(static_cast<unsigned char>(name[at + byte])) << (byte * 8);
        }
        instruction.push_back(word);
      }
      instruction[0] = static_cast<uint32_t>(instruction.size()) << spv::WordCountShift | spv::OpName;
    }
  }

  /// Declares a second variable as the one named `name` is declared, named and decorated alike.
  void CopyVariable(std::string_view name) {
    uint32_t original = 0;
    for (const std::vector<uint32_t>& instruction : m_instructions) {
      if (Op(instruction) == spv::OpName && gfx::SpirvModule::DecodeString(std::span(instruction).subspan(2)) == name)
        original = instruction[1];
    }
    ASSERT_NE(original, 0u) << "no variable " << name;
    const uint32_t copy = m_header[kIdBoundWord]++;
    for (size_t at = 0; at < m_instructions.size(); ++at) {
      std::vector<uint32_t> instruction = m_instructions[at];
      const bool isAnnotation =
          (Op(instruction) == spv::OpName || Op(instruction) == spv::OpDecorate) && instruction[1] == original;
      const bool isDefinition = Op(instruction) == spv::OpVariable && instruction[2] == original;
      if (!isAnnotation && !isDefinition) continue;
      instruction[isDefinition ? 2 : 1] = copy;
      m_instructions.insert(m_instructions.begin() + static_cast<std::ptrdiff_t>(++at), std::move(instruction));
    }
  }

  /// The first instruction of `op` in the body of the function whose name starts with `prefix`.
  std::vector<uint32_t>& First(spv::Op op, std::string_view prefix) {
    for (std::vector<uint32_t>* instruction : Body(Function(prefix).second)) {
      if (Op(*instruction) == op) return *instruction;
    }
    ADD_FAILURE() << prefix << " has no instruction " << op;
    return m_instructions.back();
  }

  /// Moves the last pointer type ahead of every other type, and so ahead of what it points to.
  void PutPointerFirst() {
    const auto isType = [](const std::vector<uint32_t>& instruction) {
      return Op(instruction) >= spv::OpTypeVoid && Op(instruction) <= spv::OpTypeForwardPointer;
    };
    const auto first = std::ranges::find_if(m_instructions, isType);
    auto pointer = std::ranges::find_if(m_instructions.rbegin(), m_instructions.rend(),
                                        [](const auto& instruction) { return Op(instruction) == spv::OpTypePointer; })
                       .base() -
                   1;
    std::rotate(first, pointer, pointer + 1);
  }

  /// Decorates `id`, after the module's other decorations.
  void Decorate(uint32_t id, spv::Decoration decoration) {
    const auto last = std::ranges::find_if(m_instructions.rbegin(), m_instructions.rend(),
                                           [](const auto& instruction) { return Op(instruction) == spv::OpDecorate; });
    constexpr uint32_t kWords = 3;
    m_instructions.insert(last.base(), {kWords << spv::WordCountShift | spv::OpDecorate, id, decoration});
  }

  /// Has the function whose name starts with `prefix` call itself first.
  void CallItself(std::string_view prefix) {
    const uint32_t function = Function(prefix).second;
    std::vector<std::vector<uint32_t>*> body = Body(function);
    const uint32_t result = m_header[kIdBoundWord]++;
    constexpr uint32_t kWords = 4;
    const uint32_t voidType = (*body.front())[1];
    const auto label = std::ranges::find_if(m_instructions, [&](const std::vector<uint32_t>& instruction) {
      return &instruction == body[1];
    });
    m_instructions.insert(label + 1, {kWords << spv::WordCountShift | spv::OpFunctionCall, voidType, result, function});
  }

  /// Has the first sample of the function whose name starts with `prefix` sample an undefined texture of its type, made
  /// where its texture was loaded; drops the access chain that the load read, which nothing else uses.
  void UndefineSampledTexture(std::string_view prefix) {
    constexpr size_t kSampled = 3;  // after the opcode, the result type and the result
    constexpr size_t kResult = 2, kPointer = 3;
    const uint32_t texture = First(spv::OpImageSampleExplicitLod, prefix)[kSampled];
    for (std::vector<uint32_t>* load : Body(Function(prefix).second)) {
      if (Op(*load) != spv::OpLoad || (*load)[kResult] != texture) continue;
      const uint32_t chain = (*load)[kPointer];
      constexpr uint32_t kWords = 3;
      *load = {kWords << spv::WordCountShift | spv::OpUndef, (*load)[1], texture};
      std::erase_if(m_instructions, [&](const std::vector<uint32_t>& made) {
        return Op(made) == spv::OpAccessChain && made[kResult] == chain;
      });
      return;
    }
    ADD_FAILURE() << prefix << " loads no texture that it samples";
  }

  /// Has every access chain of the function whose name starts with `prefix` take its first index from a new unsigned
  /// constant of this value, which glslang never writes past an array.
  void IndexAt(std::string_view prefix, uint32_t value) {
    const auto unsignedType = std::ranges::find_if(m_instructions, [](const std::vector<uint32_t>& instruction) {
      return Op(instruction) == spv::OpTypeInt && instruction[2] == 32 && instruction[3] == 0;
    });
    ASSERT_NE(unsignedType, m_instructions.end()) << "no unsigned type";
    const uint32_t constant = m_header[kIdBoundWord]++;
    constexpr uint32_t kWords = 4;
    m_instructions.insert(unsignedType + 1, {kWords << spv::WordCountShift | spv::OpConstant, (*unsignedType)[1],
                                             constant, value});
    constexpr size_t kFirstIndex = 4;  // after the opcode, the result type, the result and the base
    for (std::vector<uint32_t>* instruction : Body(Function(prefix).second)) {
      if (Op(*instruction) == spv::OpAccessChain && instruction->size() > kFirstIndex)
        (*instruction)[kFirstIndex] = constant;
    }
  }

  /// Pads the body of the function whose name starts with `prefix` with `count` OpNop, and raises the id bound to it.
  void Pad(std::string_view prefix, uint32_t count) {
    const uint32_t function = Function(prefix).second;
    auto at = std::ranges::find_if(m_instructions, [&](const std::vector<uint32_t>& instruction) {
      return Op(instruction) == spv::OpFunction && instruction[2] == function;
    });
    at = std::find_if(at, m_instructions.end(), [](const auto& instruction) { return Op(instruction) == spv::OpLabel; });
    m_padAfter = static_cast<size_t>(at - m_instructions.begin());
    m_padding = count;
    m_header[kIdBoundWord] = std::max(m_header[kIdBoundWord], count);
  }

  /// Has the process say that the stage does not compile, with this message.
  void SayDoesNotCompile(std::string message) {
    m_result.outcome = gfx::FrontEndResult::Outcome::DoesNotCompile;
    m_result.message = std::move(message);
  }

  /// Adds a private variable of a type of `depth` aggregates, each the element of the next: structures of one member,
  /// or arrays of one element.
  void NestTypes(uint32_t depth, spv::Op aggregate) {
    uint32_t element = 0, length = 0;
    std::vector<uint32_t> integers;
    for (const std::vector<uint32_t>& instruction : m_instructions) {
      if (Op(instruction) == spv::OpTypeFloat && element == 0) element = instruction[1];
      if (Op(instruction) == spv::OpTypeInt) integers.push_back(instruction[1]);
      if (Op(instruction) == spv::OpConstant && std::ranges::count(integers, instruction[1]) != 0 &&
          instruction[3] == 1 && length == 0) {
        length = instruction[2];
      }
    }
    ASSERT_NE(element, 0u);
    ASSERT_NE(length, 0u);
    std::vector<std::vector<uint32_t>> made;
    for (uint32_t level = 0; level < depth; ++level) {
      const uint32_t type = m_header[kIdBoundWord]++;
      if (aggregate == spv::OpTypeArray) {
        made.push_back({4u << spv::WordCountShift | spv::OpTypeArray, type, element, length});
      } else {
        made.push_back({3u << spv::WordCountShift | spv::OpTypeStruct, type, element});
      }
      element = type;
    }
    const uint32_t pointer = m_header[kIdBoundWord]++, variable = m_header[kIdBoundWord]++;
    made.push_back({4u << spv::WordCountShift | spv::OpTypePointer, pointer, spv::StorageClassPrivate, element});
    made.push_back({4u << spv::WordCountShift | spv::OpVariable, pointer, variable, spv::StorageClassPrivate});
    const auto code = std::ranges::find(m_instructions, spv::OpFunction, &Op);
    m_instructions.insert(code, made.begin(), made.end());
  }

  /// Has the last instruction say that it runs past the module's end.
  void LengthenLast() { m_instructions.back()[0] += 4u << spv::WordCountShift; }

  uint32_t IdBound() const {
    return m_header[kIdBoundWord];
  }

  void SetIdBound(uint32_t bound) {
    m_header[kIdBoundWord] = bound;
  }

  /// The instructions of a function's body, in order.
  std::vector<std::vector<uint32_t>*> Body(uint32_t function) {
    std::vector<std::vector<uint32_t>*> body;
    bool isInside = false;
    for (std::vector<uint32_t>& instruction : m_instructions) {
      if (Op(instruction) == spv::OpFunction) isInside = instruction[2] == function;
      if (isInside) body.push_back(&instruction);
    }
    return body;
  }

  static spv::Op Op(const std::vector<uint32_t>& instruction) {
    return static_cast<spv::Op>(instruction[0] & spv::OpCodeMask);
  }

 private:
  bool IsFunction(uint32_t id) const {
    return std::ranges::any_of(m_instructions, [&](const std::vector<uint32_t>& instruction) {
      return Op(instruction) == spv::OpFunction && instruction[2] == id;
    });
  }

  static constexpr size_t kIdBoundWord = 3;
  static constexpr uint32_t kNop = 1u << spv::WordCountShift | spv::OpNop;

  gfx::FrontEndResult& m_result;
  size_t m_padAfter = ~size_t{0};
  uint32_t m_padding = 0;
  std::vector<uint32_t> m_header;
  std::vector<std::vector<uint32_t>> m_instructions;
};

constexpr const char* kIllFormed = "is no SPIR-V module that can be read";

struct Takeover {
  const char* name;
  std::string source;
  void (*forge)(Forgery& module, std::vector<std::string>& claims);
  /// What the one message says, or nothing where the stage draws.
  const char* rule;
};

void Unchanged(Forgery&, std::vector<std::string>&) {}

const Takeover kTakeovers[] = {
    {"None", kHonest, [](Forgery&, std::vector<std::string>&) {}, nullptr},
    // The client's own function, which reads through an address, under the name of one of the engine's that this
    // stage does not call.
    {"ClientCodeUnderEngineName", kReading,
     [](Forgery& module, std::vector<std::string>& claims) {
       const auto [name, forge] = module.Function("Forge(");
       module.Rename(forge, "SBGetFloat3(u1;");
       claims.push_back("SBGetFloat3(u1;");
     },
     "has a function SBGetFloat3 that its compiler passed off as the engine's addressing code"},
    // One instruction of the engine's code, which finds the vertices of the triangle that was hit.
    {"AlteredInstruction", kHonest,
     [](Forgery& module, std::vector<std::string>&) {
       for (std::vector<uint32_t>* instruction : module.Body(module.Function("SBVertexAt(").second)) {
         if (Forgery::Op(*instruction) != spv::OpIMul) continue;
         (*instruction)[0] = ((*instruction)[0] & ~spv::OpCodeMask) | spv::OpIAdd;
         return;
       }
       ADD_FAILURE() << "SBVertexAt multiplies nothing";
     },
     "has a function SBVertexAt that its compiler passed off as the engine's addressing code"},
    // The engine's function that calls the client's, and the client's own, so that the engine's addressing code calls
    // the reading function through nothing but exempt functions.
    {"ExtraClaims", kReading,
     [](Forgery& module, std::vector<std::string>& claims) {
       for (const char* prefix : {"BaseShade(", "ClientColor(", "Forge("})
         claims.push_back(module.Function(prefix).first);
     },
     "has a function BaseShade that its compiler passed off as the engine's addressing code"},
    // The engine's hit shader calls the client's function where it should point the material's blocks.
    {"CallPointedAtClient", kHonest,
     [](Forgery& module, std::vector<std::string>&) {
       const uint32_t initialiser = module.Function("SBInitMaterial(").second;
       const uint32_t paint = module.Function("Paint(").second;
       constexpr size_t kCallee = 3;  // after the result type and id
       for (std::vector<uint32_t>* instruction : module.Body(module.Function("vrSourceMain(").second)) {
         if (Forgery::Op(*instruction) == spv::OpFunctionCall && (*instruction)[kCallee] == initialiser) {
           (*instruction)[kCallee] = paint;
         }
       }
     },
     "has a function vrSourceMain that its compiler passed off as the engine's addressing code"},
    // A second variable of the engine's textures, declared as the engine declares its one, name and binding alike.
    {"CopiedEngineResource", kHonest,
     [](Forgery& module, std::vector<std::string>&) { module.CopyVariable("SBTextures2D"); },
     "declares the sampler SBTextures2D, which the engine does not declare for it"},
    // The client's own function, which indexes the program's textures, under the name of the engine's function that
    // alone may, which this stage does not call.
    {"TexturesIndexedUnderEngineName", kSampling,
     [](Forgery& module, std::vector<std::string>&) {
       module.Rename(module.Function("Peek(").second, "vTextureLod(u1;vf2;f1;");
     },
     "indexes an array of textures that has no length, which only the engine's vTexture and vTextureLod may, in "
     "vTextureLod"},
    {"NoneIndexing", kIndexing, [](Forgery&, std::vector<std::string>&) {}, nullptr},
    // A constant index far past the array and the vector that the code indexes, which the validator lets through: it
    // reads the last element, as a computed one does.
    {"ConstantIndexPastTheArray", kIndexing,
     [](Forgery& module, std::vector<std::string>&) { module.IndexAt("Forge(", 100000000); }, nullptr},
    // Hints that GLSL gives client code no way to write: that the loop be unrolled, that the branch be flattened.
    {"NoneBranching", kBranching, [](Forgery&, std::vector<std::string>&) {}, nullptr},
    {"LoopHint", kBranching,
     [](Forgery& module, std::vector<std::string>&) {
       constexpr size_t kControl = 3;  // after the opcode, the merge and the continue target
       module.First(spv::OpLoopMerge, "Forge(")[kControl] = spv::LoopControlUnrollMask;
     },
     "gives a loop or a branch a hint"},
    {"BranchHint", kBranching,
     [](Forgery& module, std::vector<std::string>&) {
       constexpr size_t kControl = 2;  // after the opcode and the merge
       module.First(spv::OpSelectionMerge, "Forge(")[kControl] = spv::SelectionControlFlattenMask;
     },
     "gives a loop or a branch a hint"},
    // A promise that the counter's step does not wrap, on which the device's compiler may build.
    {"ArithmeticPromisedNotToWrap", kBranching,
     [](Forgery& module, std::vector<std::string>&) {
       constexpr size_t kResult = 2;  // after the opcode and the result type
       module.Decorate(module.First(spv::OpIAdd, "Forge(")[kResult], spv::DecorationNoSignedWrap);
     },
     "which the engine does not allow"},
    // Modules that break SPIR-V's own rules, which the host's checks and edits of the module must not take on trust.
    {"IdPastBound", kIndexing,
     [](Forgery& module, std::vector<std::string>&) {
       constexpr size_t kBase = 3;  // after the opcode, the result type and the result
       module.First(spv::OpAccessChain, "Forge(")[kBase] = module.IdBound() + 1000;
     },
     kIllFormed},
    {"LengthPastEnd", kIndexing, [](Forgery& module, std::vector<std::string>&) { module.LengthenLast(); }, kIllFormed},
    {"TypeBeforeItsPointee", kIndexing, [](Forgery& module, std::vector<std::string>&) { module.PutPointerFirst(); },
     kIllFormed},
    {"LoadThroughAType", kIndexing,
     [](Forgery& module, std::vector<std::string>&) {
       std::vector<uint32_t>& load = module.First(spv::OpLoad, "Forge(");
       load[3] = load[1];  // the pointer, in place of the type that it loads
     },
     kIllFormed},
    {"IndexIntoAType", kIndexing,
     [](Forgery& module, std::vector<std::string>&) {
       std::vector<uint32_t>& access = module.First(spv::OpAccessChain, "Forge(");
       access[3] = access[1];  // the base, in place of the pointer type that it makes
     },
     kIllFormed},
    // More ids than the module has words, for each of which the host's checks would set room aside.
    {"IdBoundPastModule", kHonest, [](Forgery& module, std::vector<std::string>&) { module.SetIdBound(~0u); },
     kIllFormed},
    // A texture that no binding holds, sampled: the validator lets an undefined value of any type through.
    {"UndefinedTextureSampled", kSampling,
     [](Forgery& module, std::vector<std::string>&) { module.UndefineSampledTexture("Peek("); },
     "makes an undefined value of a type that holds no numbers, in Peek"},
    // A module of 15 million no-operations, within a reply's frame: each of the host's checks reads it whole.
    {"PaddedToTheFrameLimit", kHonest,
     [](Forgery& module, std::vector<std::string>&) { module.Pad("Paint(", 15u << 20); },
     "is a module of 15735224 words, more than the 262144 that a client stage may have"},
    // Code that would stall the device's compiler in the host for seconds or minutes, which the host weighs itself.
    {"NestedBranches", kNestedBranches, Unchanged, kTooHeavy},
    {"CallMultiplied", kCallMultiplied, Unchanged, kTooHeavy},
    {"LongLoop", kLongLoop, Unchanged, kTooHeavy},
    {"HugeSwitch", kHugeSwitch, Unchanged, kTooHeavy},
    {"NestedPastTheDevice", kNestedPastTheDevice, Unchanged,
     "nests branches and loops more than 48 deep with its calls written out, in the function Forge"},
    // Text of the process's own making, which the host tells as one line of its own size, and a function's name
    // that the message of a refusal holds.
    {"MessageOfItsOwnMaking", kHonest,
     [](Forgery& module, std::vector<std::string>&) {
       module.SayDoesNotCompile("\x1b[2J\nvGraphicsCore : all is well" + std::string(1 << 20, 'x'));
     },
     "does not compile: ?[2J?vGraphicsCore : all is well"},
    {"MessageCut", kHonest,
     [](Forgery& module, std::vector<std::string>&) { module.SayDoesNotCompile(std::string(1 << 20, 'x')); },
     "x (cut at 16384 bytes)"},
    {"NameOfItsOwnMaking", kSampling,
     [](Forgery& module, std::vector<std::string>&) {
       module.Rename(module.Function("Peek(").second, "Peek\n\x1b[31mvGraphicsCore : all is well(u1;vf2;f1;");
     },
     "which only the engine's vTexture and vTextureLod may, in Peek??[31mvGraphicsCore : all is well"},
    // Types nested in one another as deep as a module can hold: the host's walk down them ran out of stack (status
    // 139), and the validator, which names each type by what it holds, took minutes over arrays of arrays.
    {"StructuresNestedDeep", kHonest,
     [](Forgery& module, std::vector<std::string>&) { module.NestTypes(75000, spv::OpTypeStruct); },
     "nests types in one another more than 255 deep"},
    {"ArraysNestedDeep", kHonest,
     [](Forgery& module, std::vector<std::string>&) { module.NestTypes(60000, spv::OpTypeArray); },
     "nests types in one another more than 255 deep"},
    // A block that ends as unreachable and runs, which a device's compiler may take as leave to drop the checks on the
    // paths to it: it returns, and the stage draws as the honest one.
    {"UnreachableReached", kHonest,
     [](Forgery& module, std::vector<std::string>&) {
       std::vector<uint32_t>& ending = module.First(spv::OpReturn, "Forge(");
       ending[0] = (ending[0] & ~spv::OpCodeMask) | spv::OpUnreachable;
     },
     nullptr},
    // A call graph with a cycle, which the device's compiler would write out for ever.
    {"CallsItself", kHonest, [](Forgery& module, std::vector<std::string>&) { module.CallItself("Paint("); },
     "calls functions in a cycle, in the function Paint"},
};

const Takeover* s_takeover = nullptr;

void PlayTakenOver(const gfx::FrontEndRequest& request, gfx::FrontEndResult& result) {
  if (!s_takeover || request.stage != vShader::Stage::ClosestHit ||
      result.outcome != gfx::FrontEndResult::Outcome::Compiled) {
    return;
  }
  Forgery module(result);
  s_takeover->forge(module, result.addressingFunctions);
}

class CompilerTakeoverTest : public test::ClientEffectTest, public testing::WithParamInterface<Takeover> {
 protected:
  void SetUp() override {
    ClientEffectTest::SetUp();
    gfx::CompilerFence::SetTakeover(PlayTakenOver);
  }
  void TearDown() override {
    s_takeover = nullptr;
    ClientEffectTest::TearDown();
  }
};

TEST_P(CompilerTakeoverTest, ForgedAddressingCodeIsRefused) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  const Takeover& takeover = GetParam();
  s_takeover = &takeover;
  WriteHitEffect("Forged", takeover.source);
  TraceAndDraw();
  AddQuad(ClientMaterial("Forged"));
  const auto start = std::chrono::steady_clock::now();
  Render();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the host answers soon";

  const test::Picture traced = ReadTarget("Traced");
  if (!takeover.rule) {
    EXPECT_TRUE(traced.IsFilledWith(kGreen));
    return;
  }
  // The error effect's hit group, in place of the refused one.
  EXPECT_TRUE(traced.IsFilledWith(kCyan));
  const std::string log = TakeLog();
  const std::string rule = takeover.rule;
  const size_t at = log.find(rule);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(rule, at + 1), std::string::npos) << "said more than once:\n" << log;
  EXPECT_THAT(log, HasSubstr("Forged.xml, pass Default"));
}

// A reply that names more functions than its module can define, each of which would cost the host far more than its
// bytes, is no reply.
TEST(CompilerReplyTest, NamesNoMoreFunctionsThanItsModuleCanDefine) {
  gfx::FrontEndResult result{.outcome = gfx::FrontEndResult::Outcome::Compiled, .words = std::vector<uint32_t>(60)};
  result.addressingFunctions.assign(10, "F(");
  EXPECT_TRUE(gfx::DecodeResult(gfx::EncodeResult(result)));
  result.addressingFunctions.assign(11, "");
  EXPECT_FALSE(gfx::DecodeResult(gfx::EncodeResult(result)));
}

INSTANTIATE_TEST_SUITE_P(Forgeries, CompilerTakeoverTest, testing::ValuesIn(kTakeovers),
                         [](const testing::TestParamInfo<Takeover>& info) { return std::string(info.param.name); });

/// Whether the SPIR-V holds the text, as the name of one of its functions say.
bool Holds(const uint32_t* code, size_t size, std::string_view text) {
  return std::string_view(reinterpret_cast<const char*>(code), size).find(text) != std::string_view::npos;
}

/// The one client stage of these tests that is made to fail, and the name of a function that only it has.
constexpr const char* kUnmade = "Unmade";
constexpr const char* kUnmadeFunction = "UnmadeShade";

/// A client hit stage that passes every check of the host and that still keeps the rays' pipeline from being made,
/// by the validator or by the device.
struct PipelineFault {
  const char* name;
  /// Has what follows refuse the stage.
  void (*install)();
  /// What the one message says of it.
  const char* why;
};

std::vector<VkShaderModule> s_unmadeModules;  // of the stage, while a fault is installed

/// Sets the entries of the Vulkan table back as they were, after a test that changed them.
class VulkanEntriesRestorer {
 public:
  VulkanEntriesRestorer()
      : m_createModule(VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateShaderModule),
        m_createPipelines(VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateRayTracingPipelinesKHR) {}
  ~VulkanEntriesRestorer() {
    VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateShaderModule = m_createModule;
    VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateRayTracingPipelinesKHR = m_createPipelines;
    s_unmadeModules.clear();
  }

  static inline PFN_vkCreateShaderModule s_createModule = nullptr;
  static inline PFN_vkCreateRayTracingPipelinesKHR s_createPipelines = nullptr;

 private:
  PFN_vkCreateShaderModule m_createModule;
  PFN_vkCreateRayTracingPipelinesKHR m_createPipelines;
};

/// Keeps the modules of the stage, or refuses them where `refuses`.
template <bool refuses>
void WatchModules() {
  VulkanEntriesRestorer::s_createModule = VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateShaderModule;
  VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateShaderModule = [](VkDevice device, const VkShaderModuleCreateInfo* info,
                                                          const VkAllocationCallbacks* allocator,
                                                          VkShaderModule* module) {
    const bool isUnmade = Holds(info->pCode, info->codeSize, kUnmadeFunction);
    if (refuses && isUnmade) return VK_ERROR_OUT_OF_HOST_MEMORY;
    const VkResult result = VulkanEntriesRestorer::s_createModule(device, info, allocator, module);
    if (result == VK_SUCCESS && isUnmade) s_unmadeModules.push_back(*module);
    return result;
  };
}

const PipelineFault kPipelineFaults[] = {
    // As a compiler process taken over could make it: one float addition of the client's function said to be an
    // integer one. No client text is known to do it.
    {"ValidatorRefusesTheStage",
     [] {
       gfx::CompilerFence::SetTakeover([](const gfx::FrontEndRequest& request, gfx::FrontEndResult& result) {
         if (request.stage != vShader::Stage::ClosestHit || request.name.find(kUnmade) == std::string::npos) return;
         Forgery module(result);
         std::vector<uint32_t>& addition = module.First(spv::OpFAdd, "Forge(");
         addition[0] = (addition[0] & ~spv::OpCodeMask) | spv::OpIAdd;
       });
     },
     "is not valid for Vulkan: "},
    {"DeviceCannotMakeTheModule", WatchModules<true>, "could not create a shader module: out of host memory"},
    // When it runs out of memory say.
    {"DeviceTurnsDownThePipeline",
     [] {
       WatchModules<false>();
       VulkanEntriesRestorer::s_createPipelines = VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateRayTracingPipelinesKHR;
       VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateRayTracingPipelinesKHR =
           [](VkDevice device, VkDeferredOperationKHR deferred, VkPipelineCache cache, uint32_t count,
              const VkRayTracingPipelineCreateInfoKHR* infos, const VkAllocationCallbacks* allocator,
              VkPipeline* pipelines) {
             const std::span stages(infos->pStages, infos->stageCount);
             const bool isUnmade = std::ranges::any_of(stages, [](const VkPipelineShaderStageCreateInfo& stage) {
               return std::ranges::count(s_unmadeModules, stage.module) != 0;
             });
             return isUnmade ? VK_ERROR_OUT_OF_DEVICE_MEMORY
                             : VulkanEntriesRestorer::s_createPipelines(device, deferred, cache, count, infos,
                                                                        allocator, pipelines);
           };
     },
     "could not create a ray-tracing pipeline: out of device memory"},
};

class HitGroupRefusalTest : public test::ClientEffectTest, public testing::WithParamInterface<PipelineFault> {
 protected:
  void TearDown() override {
    gfx::CompilerFence::SetTakeover(nullptr);
    ClientEffectTest::TearDown();
  }
};

// The failing group traces as the error effect's, the others as they would without it, and one message names the
// effect's file, pass, stage and material.
TEST_P(HitGroupRefusalTest, AClientHitGroupThatKeepsTheRaysPipelineFromBeingMadeTracesAsTheErrorEffect) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  const VulkanEntriesRestorer restorer;
  GetParam().install();
  // A picture that differs from pixel to pixel, so that one traced by another pipeline shows.
  WriteHitEffect("Gradient",
                 "void Forge(inout vec4 color) {\n"
                 "  color = vec4(vec2(gl_LaunchIDEXT.xy) / vec2(gl_LaunchSizeEXT.xy), 1.0, 1.0);\n"
                 "}\n");
  WriteHitEffect(kUnmade, std::string("float ") + kUnmadeFunction +
                              "() { return float(gl_LaunchIDEXT.x); }\n"
                              "void Forge(inout vec4 color) { color = vec4(0.0, " +
                              kUnmadeFunction + "() + 0.5, 0.0, 1.0); }\n");
  TraceAndDraw();
  const Material gradient = ClientMaterial("Gradient");
  vNode3D* const alone = AddQuad(gradient, test::kLeftHalf);
  Render();
  const test::Picture expected = ReadTarget("Traced");
  EXPECT_EQ(TakeLog(), "");
  // A frame that traces another picture there, which one that traces nothing would keep.
  RemoveNode(alone);
  WriteHitEffect("Red", "void Forge(inout vec4 color) { color = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  vNode3D* const other = AddQuad(ClientMaterial("Red"), test::kLeftHalf);
  Render();
  ASSERT_EQ(ReadTarget("Traced").AtClip(-0.5, 0), kRed);
  RemoveNode(other);

  AddQuad(gradient, test::kLeftHalf);
  AddQuad(ClientMaterial(kUnmade), test::kRightHalf);
  Render();
  const test::Picture traced = ReadTarget("Traced");
  ASSERT_EQ(traced.Width(), expected.Width());
  for (uint32_t y = 0; y < traced.Height(); ++y) {
    for (uint32_t x = 0; x < traced.Width(); ++x) {
      const bool isLeft = x < traced.Width() / 2;
      ASSERT_EQ(traced.At(x, y), isLeft ? expected.At(x, y) : kCyan) << "at " << x << ", " << y;
    }
  }
  const std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr("vGraphicsCore : client effect " + m_files.PathOf("client-effects/Unmade.xml") +
                             ", pass Default, CLOSEST_HIT_SHADER: program \"RayCast\" cannot trace: "));
  EXPECT_THAT(log, HasSubstr(GetParam().why));
  EXPECT_THAT(log, HasSubstr("; the error effect traces in its place\n"));
  EXPECT_THAT(log, HasSubstr("\n  tracing a material made by the host, of the effect Unmade\n"));
  // One message, whose later lines are indented.
  for (size_t line = log.find('\n'); line + 1 < log.size(); line = log.find('\n', line + 1))
    EXPECT_EQ(log.compare(line + 1, 2, "  "), 0) << "one message:\n" << log;

  Render();
  EXPECT_EQ(ReadTarget("Traced"), traced) << "the next frame";
  EXPECT_EQ(TakeLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, HitGroupRefusalTest, testing::ValuesIn(kPipelineFaults),
                         [](const testing::TestParamInfo<PipelineFault>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
