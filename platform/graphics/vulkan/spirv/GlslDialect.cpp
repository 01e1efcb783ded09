#include "graphics/vulkan/spirv/GlslDialect.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string_view>
#include <unordered_set>

#include "graphics/vulkan/spirv/GlslCompiler.h"  // StageSwitch

namespace gfx {
namespace {

using Stage = vShader::Stage;

constexpr const char* kExtensions[] = {"GL_EXT_nonuniform_qualifier",
                                       "GL_EXT_scalar_block_layout",
                                       "GL_EXT_buffer_reference",
                                       "GL_EXT_buffer_reference2",
                                       "GL_EXT_shader_explicit_arithmetic_types",
                                       "GL_EXT_shader_image_load_formatted",
                                       "GL_EXT_samplerless_texture_functions",
                                       "GL_EXT_multiview",
                                       "GL_EXT_ray_tracing"};
constexpr size_t kRasterExtensionCount = std::size(kExtensions) - 1;

constexpr std::string_view kInterfaceQualifiers[] = {"smooth",   "flat",   "noperspective", "invariant",
                                                     "centroid", "sample", "patch",         "passthrough"};

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view WordAt(std::string_view text, size_t position) {
  text.remove_prefix(position);
  return {text.begin(), std::ranges::find_if_not(text, IsWordCharacter)};
}

/// The first word from `position` on that is no interpolation qualifier.
std::string_view WordAfterQualifiers(std::string_view text, size_t position) {
  while ((position = text.find_first_not_of(" \t\r\n", position)) != std::string_view::npos) {
    const std::string_view word = WordAt(text, position);
    if (std::ranges::count(kInterfaceQualifiers, word) == 0) return word;
    position += word.size();
  }
  return {};
}

/// A qualifier that effects may ask for and glslang refuses, and the directions before which it is blanked.
struct RefusedQualifier {
  std::string_view word;
  std::span<const std::string_view> directions;
};
constexpr std::string_view kInput[] = {"in"};
constexpr std::string_view kInputOrOutput[] = {"in", "out"};
/// No two of their words overlap in any text, none ending in the start of one: blanking one leaves the others as
/// they stood.
constexpr RefusedQualifier kRefusedQualifiers[] = {{"invariant", kInput}, {"passthrough", kInputOrOutput}};

/// The window of the search for them, as long as the shortest.
constexpr size_t kWindow = [] {
  size_t shortest = std::numeric_limits<size_t>::max();
  for (const RefusedQualifier& qualifier : kRefusedQualifiers) shortest = std::min(shortest, qualifier.word.size());
  return shortest;
}();

/// By the character that ends the window, how far the window may move on without passing the start of any of them
/// (Horspool's rule, for several words at once).
constexpr std::array<uint8_t, 256> kShifts = [] {
  std::array<uint8_t, 256> shifts{};
  shifts.fill(kWindow);
  for (const RefusedQualifier& qualifier : kRefusedQualifiers) {
    for (size_t i = 0; i + 1 < kWindow; ++i) {
      uint8_t& shift = shifts[static_cast<unsigned char>(qualifier.word[i])];
      shift = std::min(shift, static_cast<uint8_t>(kWindow - 1 - i));
    }
  }
  return shifts;
}();
/// By the same character, whether any of them may end the window there.
constexpr std::array<bool, 256> kEndsQualifier = [] {
  std::array<bool, 256> ends{};
  for (const RefusedQualifier& qualifier : kRefusedQualifiers) {
    ends[static_cast<unsigned char>(qualifier.word[kWindow - 1])] = true;
  }
  return ends;
}();

/// Blanks each whole word of the refused qualifiers whose first word after the interface qualifiers is one of its
/// directions. One search for all of them, which skips most of the text: one for each would read it once for each, and
/// one by the first character would stop at every "i" or "p" of the stage.
void BlankRefusedQualifiers(std::string& text) {
  const std::string_view view = text;  // blanking keeps the text where it is, and as long
  char* const characters = text.data();
  for (size_t at = 0; at + kWindow <= view.size();) {
    const unsigned char last = view[at + kWindow - 1];
    if (kEndsQualifier[last]) {
      for (const RefusedQualifier& qualifier : kRefusedQualifiers) {
        // Its first and last characters in the window first, which tell most windows apart.
        const bool found = last == qualifier.word[kWindow - 1] && view[at] == qualifier.word.front() &&
                           view.substr(at).starts_with(qualifier.word);
        const bool wholeWord =
            found && (at == 0 || !IsWordCharacter(view[at - 1])) && WordAt(view, at) == qualifier.word;
        if (wholeWord && std::ranges::count(qualifier.directions, WordAfterQualifiers(view, at)) != 0) {
          std::fill_n(characters + at, qualifier.word.size(), ' ');
        }
      }
    }
    at += kShifts[last];  // as the window stood before a qualifier there was blanked
  }
}

/// More than a stage's prologue takes, with its version, extensions, a host's few macros and the engine's wrappers:
/// set aside at once, where it would otherwise be copied at each doubling.
constexpr size_t kPrologueBytes = 2048;

std::string Header(const FrontEndRequest& source) {
  std::string text;
  text.reserve(kPrologueBytes);
  text.append("#version 460\n");
  for (const char* extension : EngineExtensions(source.stage)) {
    text.append("#extension ").append(extension).append(" : enable\n");
  }

  std::unordered_set<std::string_view> defined;
  for (const FrontEndRequest::Macro& macro : source.macros) {
    const std::string_view name = macro.name;
    if (name.empty() || !defined.insert(name).second) continue;
    text.append("#define ").append(name).append(" ").append(macro.value).append("\n");
  }
  return text;
}

void DeclareSwitch(StageSwitch id, std::string_view name, std::string& text) {
  text.append("layout(constant_id = ").append(std::to_string(static_cast<uint32_t>(id))).append(") const bool ");
  text.append(name).append(" = false;\n");
}

/// Puts a `main` of our own around the source's, which finishes each vertex as the StageSwitch values ask. In a
/// client's program it stands ahead of the source, where no macro of the client's text reaches it: one that renamed
/// what it calls could skip the engine's `main` and the code that points the blocks of a hit stage. The engine's own
/// sources may redeclare gl_PerVertex, which must come before any use, so in its programs the wrapper follows them.
void WrapVertexOutput(Stage stage, bool isClient, VulkanGlsl& glsl) {
  const auto mentions = [&](const char* word) { return glsl.body.find(word) != std::string::npos; };
  const bool hasPointSize = !mentions("gl_PerVertex") || mentions("gl_PointSize");
  const std::string_view pointSize = hasPointSize ? "if (vrDrawsPoints) gl_PointSize = 1.0;" : "";
  constexpr std::string_view kDepth = "if (vrRemapDepth) gl_Position.z = 0.5 * (gl_Position.z + gl_Position.w);";
  const bool isGeometry = stage == Stage::Geometry;

  // In a client's program, straight into the prologue; in the engine's, into the epilogue after the #undef lines.
  std::string& wrapper = isClient ? glsl.prologue : glsl.epilogue;
  if (!isClient) {
    glsl.prologue.append(isGeometry ? "void vrEmitVertex();\n" : "");
    wrapper.assign("\n#undef main\n").append(isGeometry ? "#undef EmitVertex\n" : "");
  }
  DeclareSwitch(StageSwitch::RemapDepth, "vrRemapDepth", wrapper);
  DeclareSwitch(StageSwitch::DrawsPoints, "vrDrawsPoints", wrapper);
  wrapper.append("void vrSourceMain();\n");
  if (isGeometry) wrapper.append("void vrEmitVertex() { ").append(kDepth).append(" EmitVertex(); }\n");
  wrapper.append("void main() { ").append(pointSize).append(" vrSourceMain(); ");
  wrapper.append(isGeometry ? std::string_view() : kDepth).append(" }\n");
  glsl.prologue.append(isGeometry ? "#define EmitVertex vrEmitVertex\n" : "").append("#define main vrSourceMain\n");
}

/// Client code of any stage runs only inside a `main` of the engine's, so that what initialises the client's globals
/// runs in a function that the wall checks too. It stands ahead of all text, as above.
void WrapMain(VulkanGlsl& glsl) {
  glsl.prologue += "void vrSourceMain();\nvoid main() { vrSourceMain(); }\n#define main vrSourceMain\n";
}

std::string MakeMarkerName() {
  static thread_local std::mt19937_64 s_random(std::random_device{}());
  constexpr std::string_view kPrefix = "vrAddressing";
  constexpr std::string_view kDigits = "0123456789abcdef";
  constexpr size_t kBitsPerDigit = 4;
  constexpr size_t kHexDigits = std::numeric_limits<uint64_t>::digits / kBitsPerDigit;
  // The random number in hexadecimal, all its digits written: what a formatted print would make of it, without one.
  std::string name(kPrefix.size() + kHexDigits, '0');
  kPrefix.copy(name.data(), kPrefix.size());
  uint64_t value = s_random();
  for (size_t digit = name.size(); digit > kPrefix.size(); value >>= kBitsPerDigit) {
    name[--digit] = kDigits[value % kDigits.size()];
  }
  return name;
}

/// Puts a marker before the first line of each section that may address and before the line after it,
/// followed by a `#line` that gives the next line its number again.
void MarkAddressingSections(std::span<const vShaderConcatenation::Section> list, VulkanGlsl& glsl) {
  glsl.markerName = MakeMarkerName();
  // Most stages have no such section, and their text is left as it is without a look at its lines.
  if (std::ranges::none_of(list, &vShaderConcatenation::Section::mayAddress)) return;
  std::vector<size_t> lineStarts{0};
  for (size_t at = glsl.body.find('\n'); at != std::string::npos; at = glsl.body.find('\n', at + 1)) {
    lineStarts.push_back(at + 1);
  }
  std::vector<std::pair<uint32_t, std::string>> marks;  // by line, counted from 1
  for (size_t index = 0; index < list.size(); ++index) {
    if (!list[index].mayAddress) continue;
    const uint32_t end = index + 1 < list.size() ? list[index + 1].firstLine : static_cast<uint32_t>(lineStarts.size());
    const std::string suffix = std::to_string(index) + " = 0u;\n";
    marks.emplace_back(list[index].firstLine, glsl.markerName + "Begins" + suffix);
    marks.emplace_back(end, glsl.markerName + "Ends" + suffix);
  }
  for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
    const auto& [line, function] = *mark;
    const size_t at = line >= 1 && line <= lineStarts.size() ? lineStarts[line - 1] : glsl.body.size();
    const bool needsBreak = at == glsl.body.size() && !glsl.body.empty() && glsl.body.back() != '\n';
    glsl.body.insert(at, (needsBreak ? "\nuint " : "uint ") + function + "#line " + std::to_string(line) + "\n");
  }
}

}  // namespace

std::span<const char* const> EngineExtensions(vShader::Stage stage) {
  return std::span(kExtensions).first(vShader::IsRayTracing(stage) ? std::size(kExtensions) : kRasterExtensionCount);
}

VulkanGlsl ToVulkanGlsl(const FrontEndRequest& source) {
  VulkanGlsl glsl{.prologue = Header(source), .body = source.text, .epilogue = "\n"};

  BlankRefusedQualifiers(glsl.body);

  // OpenGL counts instances from 0 whatever the draw's first instance is.
  if (source.stage == Stage::Vertex) glsl.prologue += "#define gl_InstanceID (gl_InstanceIndex - gl_BaseInstance)\n";
  if (source.stage == Stage::Vertex || source.stage == Stage::TessEvaluation || source.stage == Stage::Geometry) {
    WrapVertexOutput(source.stage, source.isClient, glsl);
  } else if (source.isClient) {
    WrapMain(glsl);
  }
  if (source.isClient) MarkAddressingSections(source.sections, glsl);
  return glsl;
}

std::string NameMainAsWritten(std::string message) {
  constexpr std::string_view kCompiledAs = "'vrSourceMain'";  // as WrapMain and WrapVertexOutput rename it
  constexpr std::string_view kWritten = "'main'";
  for (size_t at = message.find(kCompiledAs); at != std::string::npos; at = message.find(kCompiledAs, at))
    message.replace(at, kCompiledAs.size(), kWritten);
  return message;
}

}  // namespace gfx
