#include <cstring>
#include <vector>

#include <spirv-tools/libspirv.h>

#include "Target.h"
#include "graphics/vulkan/compiler/CompilerLimits.h"
#include "graphics/vulkan/spirv/ClientCode.h"
#include "graphics/vulkan/spirv/FunctionMatch.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"
#include "graphics/vulkan/spirv/SpirvCodeCost.h"
#include "graphics/vulkan/spirv/SpirvReader.h"
#include "kernel/vAssert.h"

namespace fuzz {
namespace {

/// What SPIRV-Tools' parser makes of a word, which the host's reader must agree with wherever both read a module.
gfx::SpirvWord KindOf(spv_operand_type_t type) {
  switch (type) {
    case SPV_OPERAND_TYPE_RESULT_ID: return gfx::SpirvWord::Result;
    case SPV_OPERAND_TYPE_TYPE_ID: return gfx::SpirvWord::Type;
    case SPV_OPERAND_TYPE_ID:
    case SPV_OPERAND_TYPE_MEMORY_SEMANTICS_ID:
    case SPV_OPERAND_TYPE_SCOPE_ID: return gfx::SpirvWord::Id;
    default: return gfx::SpirvWord::Literal;
  }
}

struct Comparison {
  const uint32_t* first;
  const std::vector<gfx::SpirvWord>* kinds;
  bool agrees = true;
};

/// Whether SPIRV-Tools reads every word as the host's reader did, where it reads the module at all.
bool AgreesWithSpirvTools(const std::vector<uint32_t>& words, const std::vector<gfx::SpirvWord>& kinds) {
  static spv_context context = spvContextCreate(SPV_ENV_UNIVERSAL_1_6);
  Comparison comparison{.first = words.data(), .kinds = &kinds};
  const auto onInstruction = [](void* user, const spv_parsed_instruction_t* parsed) -> spv_result_t {
    auto& compared = *static_cast<Comparison*>(user);
    const auto start = static_cast<size_t>(parsed->words - compared.first);
    for (const spv_parsed_operand_t& operand : std::span(parsed->operands, parsed->num_operands)) {
      for (uint16_t word = 0; word < operand.num_words; ++word) {
        if ((*compared.kinds)[start + operand.offset + word] != KindOf(operand.type)) compared.agrees = false;
      }
    }
    return SPV_SUCCESS;
  };
  spvBinaryParse(context, &comparison, words.data(), words.size(), nullptr, onInstruction, nullptr);
  return comparison.agrees;
}

/// The host's limits on code, but for branches nested a few deep, which the fuzzer's small modules reach.
constexpr uint32_t kShallowNesting = 4;
constexpr gfx::CodeCostLimits kCostLimits{.callDepth = gfx::compiler_limits::kCallDepth,
                                          .cost = gfx::compiler_limits::kCodeCost,
                                          .arrayComponents = gfx::compiler_limits::kOwnVariableBytes / sizeof(float),
                                          .branchNesting = kShallowNesting};

/// Words as a taken-over compiler's process could return them: read as the host reads a client stage, and checked
/// by the allow-list wherever the reader takes them in.
bool ReadWords(Harness&, std::string_view input) {
  std::vector<uint32_t> words(input.size() / sizeof(uint32_t));
  if (!words.empty()) std::memcpy(words.data(), input.data(), words.size() * sizeof(uint32_t));
  std::vector<gfx::SpirvWord> kinds;
  const bool isRead = gfx::ReadSpirv(words, kinds);
  VRENDER_VERIFY(!isRead || AgreesWithSpirvTools(words, kinds));
  const std::optional<gfx::ParsedModule> module = gfx::ParsedModule::Parse(words);
  VRENDER_VERIFY(isRead || !module);
  if (!module) return false;
  for (const gfx::ParsedModule::GlobalVariable& variable : module->GlobalVariables()) {
    static_cast<void>(module->DefineType(variable.type));
    static_cast<void>(module->FunctionsNamed(module->FirstName(variable.id)));
  }
  static_cast<void>(gfx::FindBrokenCodeRule({.stage = vShader::Stage::Fragment, .words = words}));
  // The host's weighing of the code, which the allow-list reaches only once every other rule holds. It stops itself
  // within its steps, one block of the code past them at the most.
  uint64_t steps = 0;
  static_cast<void>(gfx::FindSpirvCostPast(words, kCostLimits, &steps));
  VRENDER_VERIFY(steps <= gfx::SaturatingAdd(gfx::SpirvCostSteps(words.size()), words.size()));
  return true;
}

/// Stages that hold much of what the engine's and clients' code compiles to.
constexpr gfx::GlslSource kStages[] = {
    {.stage = vShader::Stage::Vertex,
     .name = "words.vert",
     .text = R"(layout(location = 0) in vec4 position;
layout(location = 0) out vec2 uv;
layout(constant_id = 3) const int kRepeats = 2;
void main() {
  mat4 turn = mat4(1.0);
  for (int i = 0; i < kRepeats; ++i) turn[i % 4] = turn[i % 4].yzwx;
  uv = position.xy * float(kRepeats + 1);
  gl_Position = turn * position;
})"},
    {.stage = vShader::Stage::Fragment,
     .name = "words.frag",
     .text = R"(#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
layout(binding = 0) uniform sampler2D picture;
layout(binding = 1) uniform sampler2DShadow depth;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
struct Light { vec3 direction; float power; };
layout(binding = 2) uniform Lights { Light lights[4]; uint count; };
float Whole(float x) { float whole; modf(x, whole); return whole; }
void main() {
  vec4 sum = texture(picture, uv) + textureGather(picture, uv, 1) + texelFetch(picture, ivec2(uv), 0);
  sum += textureLod(picture, uv, 2.0) * texture(depth, vec3(uv, 0.5));
  uint bits = bitfieldReverse(count) ^ uint(findMSB(int(count)));
  switch (int(bits & 3u)) {
    case 0: sum.x += dFdx(uv.x); break;
    case 2: sum.y -= fwidth(uv.y); break;
    default: sum = sum.wzyx;
  }
  sum.z += float((int64_t(bits) * -8589934592l) >> 33);  // a constant of two words
  for (uint i = 0; i < min(count, 4u); ++i) sum.xyz += lights[i].direction * lights[i].power;
  if (sum.w < 0.0) discard;
  color = vec4(sum.xyz, Whole(sum.w)) + vec4(textureSize(picture, 0), 0, 0);
})"},
};

std::vector<Input> CompileStages() {
  std::vector<Input> inputs;
  for (const gfx::GlslSource& stage : kStages) {
    const std::optional<std::vector<uint32_t>> words = gfx::CompileGlsl(stage);
    VRENDER_VERIFY(words.has_value());
    std::string bytes(words->size() * sizeof(uint32_t), '\0');
    std::memcpy(bytes.data(), words->data(), bytes.size());
    inputs.push_back({std::string(stage.name), std::move(bytes)});
  }
  return inputs;
}

}  // namespace

const Target kSpirvWords = {"spirv-words", Target::Syntax::Binary, {}, ReadWords, CompileStages};

}  // namespace fuzz
