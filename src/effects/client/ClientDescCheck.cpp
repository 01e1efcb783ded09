#include "effects/client/ClientDescCheck.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "effects/FindByName.h"
#include "effects/client/ClientNames.h"

namespace client_names {
namespace {

constexpr const char* kEngineName = "the engine or its options define that name";
constexpr const char* kExpandsTooFar = "with the macros that it names, it stands for more than 1024 tokens";

static_assert(kMaxMacroExpansion == 1024, "the message gives the limit");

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
    if (name.find(word) != name.npos)
      return Refuse(report, field, name, "the name holds the black-listed word '" + word + "'");
  }
  return true;
}

/// How many tokens the macros of one pass stand for, each once the macros that it names are expanded.
class MacroExpansion {
 public:
  explicit MacroExpansion(const vArray<vEffectNamePair>& macros) {
    for (const auto& [name, content] : macros) m_contents.emplace(name.View(), content.View());
  }

  /// Stops counting past the limit.
  size_t Count(std::string_view name) {
    if (const auto known = m_counts.find(name); known != m_counts.end()) return known->second;
    // The preprocessor does not expand a macro inside its own expansion.
    if (!m_expanding.insert(name).second) return 1;
    size_t count = 0;
    std::string_view content = m_contents.at(name);
    while (!content.empty() && count <= kMaxMacroExpansion) {
      const std::string_view token = TakeToken(content);
      count += !token.empty() && m_contents.contains(token) ? Count(token) : !token.empty();
    }
    m_expanding.erase(name);
    return m_counts[name] = count;
  }

 private:
  static bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

  /// A word, a number or one other character; empty for white space.
  static std::string_view TakeToken(std::string_view& text) {
    const size_t length =
        IsWordCharacter(text.front()) ? std::find_if_not(text.begin(), text.end(), IsWordCharacter) - text.begin() : 1;
    std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token == " " || token == "\t" ? std::string_view() : token;
  }

  std::map<std::string_view, std::string_view, std::less<>> m_contents;
  std::map<std::string_view, size_t, std::less<>> m_counts;
  std::set<std::string_view, std::less<>> m_expanding;
};

bool CheckMacros(const vEffectPass& pass, const DefineRules& rules, const Report& report) {
  MacroExpansion expansion(pass.macros);
  for (const auto& [name, content] : pass.macros) {
    // An empty name is the one that the reader lets a pass declare once; it defines nothing.
    if (name.IsEmpty()) continue;
    if (!CheckDefineName(report, "MACRO", name, rules)) return false;
    if (rules.isEngineName(name) || FindByName(pass.defines, name)) return Refuse(report, "MACRO", name, kEngineName);
    if (const char* fault = FindContentFault(content)) return Refuse(report, "CONTENT of MACRO", name, fault);
    // The configuration's characters should keep a content from spelling these; this holds when they do not.
    for (const std::string& word : rules.forbiddenWords) {
      if (content.View().find(word) != std::string_view::npos) {
        return Refuse(report, "CONTENT of MACRO", name, "the content holds the black-listed word '" + word + "'");
      }
    }
    if (expansion.Count(name) > kMaxMacroExpansion) return Refuse(report, "MACRO", name, kExpandsTooFar);
  }
  return true;
}

bool CheckSources(const vEffectPass& pass, const Report& report) {
  const auto check = [&](const vArray<ZUN::vString>& names) {
    return std::ranges::all_of(
        names, [&](const ZUN::vString& name) { return CheckName(report, "shader source", name, Use::Define); });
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

template <class Records>
bool CheckNames(const Report& report, std::string_view field, const Records& records) {
  return std::ranges::all_of(
      records, [&](const auto& record) { return CheckName(report, field, record.name, Use::Declaration); });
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
    for (const auto& [name, type] : buffer.members) {
      if (!CheckName(report, "MEMBER", name, Use::Declaration)) return false;
      if (!CheckName(report, "TYPE of MEMBER", type, Use::Shape)) return false;
    }
  }
  return true;
}

}  // namespace

bool CheckPassNames(const vEffectPass& pass, const DefineRules& rules, const Report& report) {
  for (const vShaderOptionDesc& define : pass.defines) {
    if (!CheckDefineName(report, "SHADER_OPTION", define.name, rules)) return false;
  }
  return CheckMacros(pass, rules, report) && CheckStreams(pass, report) && CheckSources(pass, report) &&
         CheckLabel(report, "PASS", pass.name) && CheckLabel(report, "BLEND_STATE", pass.blendState) &&
         CheckLabel(report, "DEPTH_STENCIL_STATE", pass.depthStencilState) &&
         CheckLabel(report, "RASTERIZER_STATE", pass.rasterizerState);
}

bool CheckDeclarationNames(const vEffectDesc& desc, const Report& report) {
  const auto checkBuffers = [&] {
    return std::ranges::all_of(desc.buffers, [&](const vEffectBufferDesc& buffer) {
      return CheckName(report, buffer.isBuffer ? "BUFFER" : "TEXTURE_BUFFER", buffer.name, Use::Declaration);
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
         CheckNames(report, "UNIFORM", desc.uniforms) && CheckNames(report, "SAMPLER", desc.textures) &&
         CheckNames(report, "IMAGE", desc.images) && checkBuffers() && CheckStorageBuffers(desc, report) &&
         CheckNames(report, "ACCELERATION_STRUCTURE", desc.accelerationStructures) &&
         CheckLabels(report, "sampler state", desc.samplers) &&
         CheckLabels(report, "DEPTH_STENCIL_STATE", desc.depthStencilStates) &&
         CheckLabels(report, "BLEND_STATE", desc.blendStates) &&
         CheckLabels(report, "RASTERIZER_STATE", desc.rasterizerStates);
}

}  // namespace client_names
