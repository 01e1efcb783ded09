#include "effects/client/ClientDescCheck.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "effects/BoundArrays.h"
#include "effects/FindByName.h"
#include "effects/GlslTypeNames.h"
#include "kernel/vSaturatingCount.h"
#include "effects/client/ClientLimits.h"
#include "effects/client/ClientNames.h"
#include "effects/client/ShaderText.h"

namespace client_names {
namespace {

constexpr const char* kEngineName = "the engine or its options define that name";
constexpr const char* kHoldsReference = "IS_BUFFER_REFERENCE is refused: client code holds no reference";
constexpr const char* kNotBuiltinType =
    "a client's storage buffer has members of GLSL's scalar, vector and matrix types only, not structures";
constexpr const char* kExpandsTooFar = "with the macros that it names, it stands for more than 1024 tokens";
constexpr const char* kNestsTooDeep = "it names macros that name macros more than 64 deep";
constexpr const char* kArrayOfArrays = "an array of resources has one size: no device takes an array of arrays of them";
constexpr const char* kUnknownArraySize =
    "an array of resources is sized by numbers, or by macros whose content is a number in every pass";

static_assert(kMaxMacroExpansion == 1024 && client_limits::kMaxMacroNesting == 64, "the messages give the limits");

bool Refuse(const Report& report, std::string_view field, std::string_view name, std::string_view rule) {
  report(std::string(field) + " '" + Quote(name) + "': " + std::string(rule));
  return false;
}

bool CheckName(const Report& report, std::string_view field, std::string_view name, Use use) {
  const char* const fault = FindNameFault(name, use);
  return !fault || Refuse(report, field, name, fault);
}

bool CheckLabel(const Report& report, std::string_view field, std::string_view label) {
  const char* const fault = FindLabelFault(label);
  return !fault || Refuse(report, field, label, fault);
}

bool CheckDefineName(const Report& report, std::string_view field, std::string_view name, const DefineRules& rules) {
  if (!CheckName(report, field, name, Use::Define)) return false;
  for (const std::string& word : rules.forbiddenWords) {
    if (HoldsWord(name, word))
      return Refuse(report, field, name, "the name holds the black-listed word '" + word + "'");
  }
  return true;
}

/// How many tokens the macros of one pass stand for, each once the macros that it names are expanded, and how deep
/// they name each other. Counted without recursion, each macro once, so that a long chain costs no more than its text.
class MacroExpansion {
 public:
  struct Extent {
    size_t tokens = 0;
    size_t nesting = 1;  ///< The macro itself.
  };

  explicit MacroExpansion(const vArray<vEffectNamePair>& macros) {
    for (const auto& [name, content, line] : macros) m_contents.emplace(name.View(), content.View());
  }

  /// Stops counting past either limit, so that a macro past one is known to be.
  Extent Measure(std::string_view name) {
    if (const auto known = m_extents.find(name); known != m_extents.end()) return known->second;
    _Open(name);
    while (!m_open.empty()) {
      Frame& frame = m_open.back();
      if (frame.rest.empty() || frame.extent.tokens > kMaxMacroExpansion) {
        _Close();
        continue;
      }
      const std::string_view token = TakeToken(frame.rest);
      if (token.empty()) continue;
      if (!m_contents.contains(token) || m_expanding.contains(token)) {
        // The preprocessor does not expand a macro inside its own expansion.
        ++frame.extent.tokens;
      } else if (const auto known = m_extents.find(token); known != m_extents.end()) {
        _Add(frame, known->second);
      } else if (m_open.size() >= client_limits::kMaxMacroNesting) {
        _Add(frame, {.tokens = 1, .nesting = 1});
      } else {
        _Open(token);
      }
    }
    return m_extents.at(name);
  }

 private:
  struct Frame {
    std::string_view name;
    std::string_view rest;  // of the content, still to count
    Extent extent;
  };

  void _Open(std::string_view name) {
    m_expanding.insert(name);
    m_open.push_back({.name = name, .rest = m_contents.at(name), .extent = {}});
  }

  void _Close() {
    const Frame frame = m_open.back();
    m_open.pop_back();
    m_expanding.erase(frame.name);
    m_extents[frame.name] = frame.extent;
    if (!m_open.empty()) _Add(m_open.back(), frame.extent);
  }

  static void _Add(Frame& frame, const Extent& named) {
    frame.extent.tokens += named.tokens;
    frame.extent.nesting = std::max(frame.extent.nesting, named.nesting + 1);
  }

  static bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

  /// A word, a number or one other character; empty for white space.
  static std::string_view TakeToken(std::string_view& text) {
    const size_t length =
        IsWordCharacter(text.front()) ? std::find_if_not(text.begin(), text.end(), IsWordCharacter) - text.begin() : 1;
    std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token == " " || token == "\t" ? std::string_view() : token;
  }

  std::unordered_map<std::string_view, std::string_view> m_contents;
  std::unordered_map<std::string_view, Extent> m_extents;
  std::unordered_set<std::string_view> m_expanding;
  std::vector<Frame> m_open;  // the macro being counted, and those that it names, innermost last
};

bool CheckMacros(const vEffectPass& pass, const DefineRules& rules, const Report& report) {
  MacroExpansion expansion(pass.macros);
  for (const auto& [name, content, line] : pass.macros) {
    // An empty name is the one that the reader lets a pass declare once; it defines nothing.
    if (name.IsEmpty()) continue;
    if (!CheckDefineName(report, "MACRO", name, rules)) return false;
    if (rules.isEngineName(name) || FindByName(pass.defines, name)) return Refuse(report, "MACRO", name, kEngineName);
    if (const char* fault = FindContentFault(content)) return Refuse(report, "CONTENT of MACRO", name, fault);
    // The configuration's characters should keep a content from spelling these; this holds when they do not.
    for (const std::string& word : rules.forbiddenWords) {
      if (HoldsWord(content.View(), word)) {
        return Refuse(report, "CONTENT of MACRO", name, "the content holds the black-listed word '" + word + "'");
      }
    }
    const auto [tokens, nesting] = expansion.Measure(name);
    if (nesting > client_limits::kMaxMacroNesting) return Refuse(report, "MACRO", name, kNestsTooDeep);
    if (tokens > kMaxMacroExpansion) return Refuse(report, "MACRO", name, kExpandsTooFar);
  }
  return true;
}

/// A source is named as its file is without the extension, which a hurried author writes too.
bool CheckSourceName(const Report& report, std::string_view name) {
  const char* const fault = FindNameFault(name, Use::Define);
  if (!fault) return true;
  constexpr std::string_view kExtension = ".glsl";
  const std::string_view stem = name.substr(0, name.size() - std::min(name.size(), kExtension.size()));
  const bool isFileName = name.ends_with(kExtension) && !FindNameFault(stem, Use::Define);
  return Refuse(report, "shader source", name,
                isFileName ? std::string(fault) + " (a source is named without its extension: '" + Quote(stem) + "')"
                           : std::string(fault));
}

bool CheckSources(const vEffectPass& pass, const Report& report) {
  const auto check = [&](const vArray<ZUN::vString>& names) {
    return std::ranges::all_of(names, [&](const ZUN::vString& name) { return CheckSourceName(report, name.View()); });
  };
  return check(pass.commonShaders) && std::ranges::all_of(pass.stageShaders, check);
}

bool CheckStreams(const vEffectPass& pass, const Report& report) {
  for (const auto& streams : pass.streams) {
    for (const vEffectStreamDesc& stream : streams) {
      if (!CheckName(report, "VARYING", stream.name, Use::Declaration)) return false;
      if (!stream.option.IsEmpty() && !CheckName(report, "OPTION of VARYING", stream.option, Use::Define)) return false;
    }
  }
  return true;
}

/// The largest number that a macro of some pass of `desc` gives `name`; nullopt where one of them gives no number, or
/// none defines it.
std::optional<uint64_t> MacroSize(const vEffectDesc& desc, std::string_view name) {
  std::optional<uint64_t> largest;
  for (const vEffectTechnique& technique : desc.techniques) {
    for (const vEffectPass& pass : technique.passes) {
      for (const auto& [macro, content, line] : pass.macros) {
        if (macro.View() != name) continue;
        const auto size = ReadSize(content.View());
        if (!size) return std::nullopt;
        largest = std::max(largest.value_or(0), *size);
      }
    }
  }
  return largest;
}

/// Each element of an array of resources is a descriptor that compilers and draws lay out: its size is known here, and
/// bounded, before any compiler reads the declaration.
bool CheckBoundArray(const vEffectDesc& desc, const Report& report, std::string_view field, std::string_view name) {
  const std::vector<std::string_view> sizes = WrittenSizes(name);
  // GLSL declares one, and the device takes none: the stage would be told only when a draw could not be made with it.
  if (sizes.size() > 1) return Refuse(report, field, name, kArrayOfArrays);
  uint64_t elements = 1;
  for (const std::string_view written : sizes) {
    auto size = ReadSize(written);
    if (!size) size = MacroSize(desc, written);
    if (!size) return Refuse(report, field, name, kUnknownArraySize);
    elements = ZUN::SaturatingMultiply(elements, *size);
  }
  if (elements <= vShader::kMaxBoundArrayElements) return true;
  return Refuse(report, field, name,
                "an array of resources has at most " + std::to_string(vShader::kMaxBoundArrayElements) +
                    " elements, and this " + std::to_string(elements));
}

template <class Records>
bool CheckNames(const Report& report, std::string_view field, const Records& records) {
  return std::ranges::all_of(
      records, [&](const auto& record) { return CheckName(report, field, record.name, Use::Declaration); });
}

/// The names of resources, each of which takes a binding.
template <class Records>
bool CheckBoundNames(const vEffectDesc& desc, const Report& report, std::string_view field, const Records& records) {
  return std::ranges::all_of(records, [&](const auto& record) {
    return CheckName(report, field, record.name, Use::Declaration) &&
           CheckBoundArray(desc, report, field, record.name.View());
  });
}

template <class Records>
bool CheckLabels(const Report& report, std::string_view field, const Records& records) {
  return std::ranges::all_of(records, [&](const auto& record) { return CheckLabel(report, field, record.name); });
}

bool CheckStorageBuffers(const vEffectDesc& desc, const Report& report) {
  for (const vEffectUnorderedBufferDesc& buffer : desc.unorderedBuffers) {
    const char* const field = buffer.isUnorderedBuffer ? "UNORDERED_BUFFER" : "STRUCTURED_BUFFER";
    if (!CheckName(report, field, buffer.name, Use::Declaration)) return false;
    if (!CheckName(report, "INSTANCE_NAME", buffer.instanceName, Use::Declaration)) return false;
    if (buffer.isBufferReference) return Refuse(report, field, buffer.name, kHoldsReference);
    for (const auto& [name, type, line] : buffer.members) {
      if (!CheckName(report, "MEMBER", name, Use::Declaration)) return false;
      if (!CheckName(report, "TYPE of MEMBER", type, Use::Shape)) return false;
      // The engine would have to declare the buffer inside the client's text, after the structure.
      if (!IsGlslBuiltinTypeName(type)) return Refuse(report, "TYPE of MEMBER", type, kNotBuiltinType);
    }
  }
  return true;
}

}  // namespace

bool CheckPassNames(const vEffectPass& pass, const DefineRules& rules, const Report& report) {
  for (const vShaderOptionDesc& define : pass.defines) {
    if (!CheckDefineName(report, "SHADER_OPTION", define.name, rules)) return false;
  }
  for (const ZUN::vString& option : pass.clientOptions) {
    if (rules.isEngineName(option)) return Refuse(report, "SHADER_OPTION", option, kEngineName);
  }
  return CheckMacros(pass, rules, report) && CheckStreams(pass, report) && CheckSources(pass, report) &&
         CheckLabel(report, "PASS", pass.name) && CheckLabel(report, "BLEND_STATE", pass.blendState) &&
         CheckLabel(report, "DEPTH_STENCIL_STATE", pass.depthStencilState) &&
         CheckLabel(report, "RASTERIZER_STATE", pass.rasterizerState);
}

bool CheckDeclarationNames(const vEffectDesc& desc, const Report& report) {
  const auto checkBuffers = [&] {
    return std::ranges::all_of(desc.buffers, [&](const vEffectBufferDesc& buffer) {
      const char* const field = buffer.isBuffer ? "BUFFER" : "TEXTURE_BUFFER";
      return CheckName(report, field, buffer.name, Use::Declaration) &&
             CheckBoundArray(desc, report, field, buffer.name.View());
    });
  };
  const auto checkNeededOptions = [&] {
    return std::ranges::all_of(desc.constantBuffers, [&](const vEffectConstantBufferDecl& buffer) {
      return std::ranges::all_of(buffer.neededOptions, [&](const ZUN::vString& option) {
        return CheckName(report, "NEEDS_OPTION", option, Use::Define);
      });
    });
  };
  return CheckLabels(report, "TECHNIQUE", desc.techniques) &&
         CheckNames(report, "CONSTANT_BUFFER", desc.constantBuffers) && checkNeededOptions() &&
         CheckNames(report, "UNIFORM", desc.uniforms) && CheckBoundNames(desc, report, "SAMPLER", desc.textures) &&
         CheckBoundNames(desc, report, "IMAGE", desc.images) && checkBuffers() && CheckStorageBuffers(desc, report) &&
         CheckBoundNames(desc, report, "ACCELERATION_STRUCTURE", desc.accelerationStructures) &&
         CheckLabels(report, "sampler state", desc.samplers) &&
         CheckLabels(report, "DEPTH_STENCIL_STATE", desc.depthStencilStates) &&
         CheckLabels(report, "BLEND_STATE", desc.blendStates) &&
         CheckLabels(report, "RASTERIZER_STATE", desc.rasterizerStates);
}

}  // namespace client_names
