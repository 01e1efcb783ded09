#include "scene/vMaterialLoader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/vResourceManager.h"
#include "effects/FindByName.h"
#include "effects/loaders/Unload.h"
#include "kernel/vEnumRegistry.h"
#include "kernel/vFormat.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "scene/material/MaterialFileReport.h"
#include "scene/material/TextureFit.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

namespace {

using Parser = ZUN::vJSONParser;
using Type = vEffectParameter::Type;

constexpr const char* kValueKey = "Value";
constexpr std::string_view kFileKeys[] = {"Effect", "Technique", "ShaderOptions", "UserParameters", "InputParameters"};
constexpr std::string_view kEntryKeys[] = {"Type", "Name", kValueKey};

std::string NameOf(Type type) {
  for (const auto& [name, value] : ZUN::GetEnumMap<Type>()) {
    if (value == type) return name;
  }
  return std::to_string(static_cast<uint32_t>(type));
}

/// " (a file of its name has another extension or letter case: FILES)" for a texture's name that does not load, where
/// such files lie on the search paths: "Grid.dds" where only Grid.png exists; else " (FILE is near)" for a file whose
/// name differs by a slip, or holds the name with a prefix or suffix more.
std::string DescribeNearFiles(const vResourceManager& resources, const std::string& name) {
  // A file that the name finds is one that its loader could not read, and has told why.
  ZUN::vString found;
  if (Succeeded(resources.FindResourceW("Texture", name.c_str(), found))) return {};
  const size_t folderEnd = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd);
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  if (const std::string files = resources.ListFilesIgnoringCase("Texture", stem.c_str()); !files.empty())
    return " (a file of its name has another extension or letter case: " + files + ")";
  const std::string near = resources.ListFilesNear("Texture", stem.c_str());
  return near.empty() ? near : " (" + near + (near.find(", ") == std::string::npos ? " is" : " are") + " near)";
}

/// What `apply` is to tell of an entry with what its value gives, once.
struct EntryNotes {
  std::string borrowed;        ///< why the entry takes the type of the one before, or nothing
  bool isValueMisspelt = false;  ///< a key that misspells "Value", told already, stands in its place
};

/// Walks a list of {"Type", "Name"} objects. An entry without a type takes that of the entry before; one that still has
/// none, or has no name, is passed over. Stops at what is not an object and at a type that `accepts` refuses; the
/// result then says why, and is otherwise empty. An entry whose type names none and that takes the type before is
/// given to `apply` with what to tell of that (EntryNotes).
template <class Accepts, class Apply>
std::string ForEachParameter(const MaterialFileReport& report, uint32_t object, const char* key, Accepts accepts,
                             Apply apply) {
  const Parser& parser = report.GetParser();
  std::optional<Type> type;
  uint32_t index = 0;
  for (const uint32_t entry : parser.GetElements(report.Get(object, key, Parser::Type::Array, "nothing is read"))) {
    const std::string where = ZUN::Format("\"%s\" entry %u", key, index++);
    if (parser.GetType(entry) != Parser::Type::Object)
      return ZUN::Format("entry %u is %s, not an object; it and the entries after it are not read", index - 1,
                         DescribeJSONType(parser.GetType(entry)));
    const size_t told = report.GetToldCount();
    EntryNotes notes;
    notes.isValueMisspelt = std::ranges::count(report.TellUnknownKeys(entry, kEntryKeys, where), kValueKey) > 0;
    std::string& borrowed = notes.borrowed;
    if (const uint32_t given = report.Get(entry, "Type", Parser::Type::String, "it counts as absent", where);
        given != Parser::kNone) {
      if (Type named{}; ZUN::LookupEnum(parser.GetString(given), &named)) {
        type = named;
      } else {
        const std::string* variant = ZUN::FindEnumNameIgnoringCase<Type>(parser.GetString(given));
        const std::string unknown =
            ZUN::Format("has the type \"%s\", which names no parameter type%s; ", parser.GetString(given),
                        variant ? (" (names are case-sensitive: \"" + *variant + "\")").c_str() : "");
        if (type) {
          borrowed = unknown + "the type of the entry before, " + NameOf(*type) + ", is used";
        } else {
          report.Tell(where, unknown + "the entry is skipped");
        }
      }
    }
    if (type && !accepts(*type))
      return ZUN::Format(
          "entry %u has the type %s, which does not belong in this list; it and the entries after it "
          "are not read",
          index - 1, NameOf(*type).c_str());

    const uint32_t name = report.Get(entry, "Name", Parser::Type::String, "the entry is skipped", where);
    if (type && name != Parser::kNone) {
      apply(entry, *type, parser.GetString(name), where, notes);
    } else if (!borrowed.empty()) {
      report.Tell(where, borrowed);
    } else if (report.GetToldCount() == told) {
      report.Tell(where, "has no usable type or name and is skipped");
    }
  }
  return {};
}

const vEffect::ParameterEntry* FindDeclared(const vMaterial& material, const char* name) {
  const vEffect* effect = material.GetEffect();
  return effect ? effect->GetParametersTable()->parameters.Find(ZUN::HashName(name)) : nullptr;
}

bool IsDeclaredAs(const vMaterial& material, const char* name, Type type) {
  const vEffect::ParameterEntry* entry = FindDeclared(material, name);
  return entry && entry->info.type == type;
}

/// Sets one parameter from an entry of the file.
class ValueSetter {
 public:
  ValueSetter(const MaterialFileReport& report, uint32_t entry, vMaterial& material, const char* name)
      : m_parser(report.GetParser()), m_entry(entry), m_material(material), m_name(name) {}

  /// Empty when the value was set; otherwise why it was not, or not wholly.
  std::string Set(Type type) const {
    switch (type) {
      case Type::Int:
        return SetScalar<int32_t>(Parser::Type::Number, &Parser::ReadInteger, &vMaterial::SetParameterInt);
      case Type::Bool:
        return SetScalar<bool>(Parser::Type::Boolean, &Parser::ReadBoolean, &vMaterial::SetParameterBool);
      case Type::Float:
        return SetScalar<float>(Parser::Type::Number, &Parser::ReadFloat, &vMaterial::SetParameterFloat);
      case Type::Float2: return SetNumbers(&vMaterial::SetParameterFloat2);
      case Type::Float3: return SetNumbers(&vMaterial::SetParameterFloat3);
      case Type::Float4: return SetNumbers(&vMaterial::SetParameterFloat4);
      case Type::Float4x4: return SetNumbers(&vMaterial::SetParameterMatrix);
      case Type::Double4x4:
        return IsDeclaredAs(m_material, m_name, Type::Double4x4) ? SetNumbers(&vMaterial::SetParameterMatrixd)
                                                                 : SetNumbers(&vMaterial::SetParameterMatrix);
      case Type::Texture: return SetTexture();
      default: return {};  // a file cannot name samplers and buffers
    }
  }

 private:
  static constexpr const char* kKept = "the parameter keeps its value";

  /// " (without the blanks around it, the name is declared)" for "Roughness " where Roughness is declared.
  std::string DescribeBlanks() const {
    const std::string_view name = m_name;
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::string trimmed(name.substr(first, name.find_last_not_of(" \t") - first + 1));
    if (trimmed.size() == name.size() || !FindDeclared(m_material, trimmed.c_str())) return {};
    return ZUN::Format(" (without the blanks around it, \"%s\" is declared)", trimmed.c_str());
  }

  /// Why a setter of that type failed.
  std::string Refusal(Type type) const {
    const vEffect::ParameterEntry* declared = FindDeclared(m_material, m_name);
    if (!declared)
      return ZUN::Format("the effect declares no parameter %s%s; nothing is set", m_name, DescribeBlanks().c_str());
    return ZUN::Format("the effect declares %s as %s, not %s; only the bytes that both share are written", m_name,
                       NameOf(declared->info.type).c_str(), NameOf(type).c_str());
  }

  std::string ValueMismatch(const char* expected) const {
    const uint32_t value = m_parser.GetValueForKey(m_entry, kValueKey);
    const char* found = value == Parser::kNone ? "absent" : DescribeJSONType(m_parser.GetType(value));
    return ZUN::Format("\"Value\" is %s where %s belongs; %s", found, expected, kKept);
  }

  /// How many elements "Value" has when all are numbers; otherwise none.
  std::optional<size_t> CountNumbers() const {
    size_t count = 0;
    for (const uint32_t element : m_parser.GetElements(m_entry, kValueKey)) {
      if (m_parser.GetType(element) != Parser::Type::Number) return std::nullopt;
      ++count;
    }
    return m_parser.GetType(m_parser.GetValueForKey(m_entry, kValueKey)) == Parser::Type::Array ? std::optional(count)
                                                                                                : std::nullopt;
  }

  template <class Value>
  std::string SetScalar(Parser::Type json, vStatus (Parser::*read)(uint32_t, std::string_view, Value&) const,
                        vStatus (vMaterial::*set)(const char*, Value)) const {
    const std::optional<double> number = m_parser.GetNumber(m_parser.GetValueForKey(m_entry, kValueKey));
    if (number) {
      if (std::string misfit = DescribeMisfit<Value>(*number); !misfit.empty()) return misfit;
    }
    Value value{};
    if (Failed((m_parser.*read)(m_entry, kValueKey, value))) return ValueMismatch(DescribeJSONType(json));
    if (!Succeeded((m_material.*set)(m_name, value))) return Refusal(TypeOf<Value>());
    if constexpr (std::is_integral_v<Value>) {
      if (number && *number != std::trunc(*number))
        return ZUN::Format("\"Value\" %g is no integer, and its fraction is dropped", *number);
    }
    return {};
  }

  /// Why a number cannot stand for a value of that type; empty when it can, if only in part.
  template <class Scalar>
  static std::string DescribeMisfit(double number) {
    if constexpr (std::is_same_v<Scalar, float>) {
      if (std::isfinite(number) && std::abs(number) <= std::numeric_limits<float>::max()) return {};
      return ZUN::Format("\"Value\" %g is beyond what a float holds; %s", number, kKept);
    } else if constexpr (std::is_integral_v<Scalar> && !std::is_same_v<Scalar, bool>) {
      // The 32 bits of numbers up to UINT32_MAX are kept, so that masks can be written as they are.
      if (number >= INT32_MIN && number <= UINT32_MAX) return {};
      return ZUN::Format("\"Value\" %g is beyond what a 32-bit integer holds; %s", number, kKept);
    } else {
      return {};
    }
  }

  template <template <class> class Value, class Scalar>
  std::string SetNumbers(vStatus (vMaterial::*set)(const char*, const Value<Scalar>&)) const {
    constexpr size_t kCount = sizeof(Value<Scalar>) / sizeof(Scalar);
    std::array<double, kCount> numbers{};
    uint32_t count = 0;
    const std::optional<size_t> given = CountNumbers();
    if (given && given != kCount)
      return ZUN::Format("\"Value\" has %zu numbers where %zu belong; %s", *given, kCount, kKept);
    if (!given || Failed(m_parser.ReadDoubleArray(m_entry, kValueKey, numbers, &count)))
      return ValueMismatch(ZUN::Format("an array of %zu numbers", kCount).c_str());

    for (const double number : numbers) {
      if (std::string misfit = DescribeMisfit<Scalar>(number); !misfit.empty()) return misfit;
    }
    std::array<Scalar, kCount> scalars{};
    std::ranges::transform(numbers, scalars.begin(), [](double number) { return static_cast<Scalar>(number); });
    return Succeeded((m_material.*set)(m_name, std::bit_cast<Value<Scalar>>(scalars)))
               ? std::string()
               : Refusal(TypeOf<Value<Scalar>>());
  }

  std::string SetTexture() const {
    std::string resource;
    vResourceManager* resources = vResourceManager::GetInstance();
    if (!resources) return "no resource manager runs; nothing is bound";
    if (Failed(m_parser.ReadString(m_entry, kValueKey, resource))) return ValueMismatch("a string");

    const ZUN::vSmartPtr texture(dynamic_cast<vTextureResource*>(resources->Get("Texture", resource.c_str(), true)));
    if (Failed(m_material.SetParameterTexture(m_name, texture.Get())))
      return ZUN::Format("the effect declares no texture %s; nothing is bound", m_name);
    const std::string named = resource.empty() ? "of an empty name" : resource;
    if (!texture)
      return ZUN::Format("the texture %s does not load, and there is no default texture; nothing is bound%s",
                         named.c_str(), DescribeNearFiles(*resources, resource).c_str());
    if (!resources->IsLoaded("Texture", resource.c_str()))
      return ZUN::Format("the texture %s does not load; the default texture is bound%s", named.c_str(),
                         DescribeNearFiles(*resources, resource).c_str());
    const vEffect* effect = m_material.GetEffect();
    const vEffectTextureDesc* sampler = effect ? FindByName(effect->GetDesc().textures, m_name) : nullptr;
    const std::string misfit =
        sampler ? DescribeTextureMisfit(*sampler, texture->GetDesc(), m_material.GetOptions()) : std::string();
    return misfit.empty() ? misfit : ZUN::Format("%s: %s", resource.c_str(), misfit.c_str());
  }

  template <class Value>
  static constexpr Type TypeOf() {
    if constexpr (std::is_same_v<Value, int32_t>)
      return Type::Int;
    else if constexpr (std::is_same_v<Value, bool>)
      return Type::Bool;
    else if constexpr (std::is_same_v<Value, float>)
      return Type::Float;
    else if constexpr (std::is_same_v<Value, ZUN::vTVec2<float>>)
      return Type::Float2;
    else if constexpr (std::is_same_v<Value, ZUN::vTVec3<float>>)
      return Type::Float3;
    else if constexpr (std::is_same_v<Value, ZUN::vTVec4<float>>)
      return Type::Float4;
    else if constexpr (std::is_same_v<Value, ZUN::vTMatrix44<float>>)
      return Type::Float4x4;
    else
      return Type::Double4x4;
  }

  const Parser& m_parser;
  const uint32_t m_entry;
  vMaterial& m_material;
  const char* const m_name;
};

/// Far more than any effect reads. Option names are interned for the process's life, from a registry of 65,536: a
/// file that named more could leave none for the effects loaded after it.
constexpr uint32_t kMaxOptions = 1024;

uint32_t CountElements(const Parser& parser, uint32_t list) {
  uint32_t count = 0;
  for ([[maybe_unused]] const uint32_t element : parser.GetElements(list)) ++count;
  return count;
}

handletd<vShaderOptions> ReadOptions(const MaterialFileReport& report, const vEffect& effect) {
  const Parser& parser = report.GetParser();
  vArray<vShaderOptionDesc> options;
  uint32_t index = 0;
  const uint32_t list = report.Get(Parser::kRoot, "ShaderOptions", Parser::Type::Array, "no option is set");
  for (const uint32_t element : parser.GetElements(list)) {
    if (index == kMaxOptions) {
      report.Tell(MaterialFileReport::Quote("ShaderOptions"),
                  ZUN::Format("has %u elements, more than the %u that a material sets; those from position %u on are "
                              "passed over",
                              CountElements(parser, list), kMaxOptions, kMaxOptions));
      break;
    }
    if (parser.GetType(element) == Parser::Type::String) {
      const char* name = parser.GetString(element);
      options.Append({name, 1});
      if (!effect.ReadsOption(name)) {
        // "Textured=1": a material gives an option by its name alone, which sets it to 1.
        const std::string_view written = name;
        const std::string named(written.substr(0, written.find('=')));
        const std::string hint = named.size() < written.size() && effect.ReadsOption(named.c_str())
                                     ? ZUN::Format(" (an option is named alone: \"%s\" sets it)", named.c_str())
                                     : std::string();
        report.Tell(MaterialFileReport::Quote("ShaderOptions"),
                    ZUN::Format("names the option %s, which nothing of the effect %s reads%s; it changes nothing", name,
                                effect.GetDesc().name.GetString(), hint.c_str()));
      }
    } else {
      report.Tell(MaterialFileReport::Quote("ShaderOptions"),
                  ZUN::Format("has %s at position %u, where an option's name belongs; it is passed over",
                              DescribeJSONType(parser.GetType(element)), index));
    }
    ++index;
  }
  return vShaderOptions::Create(options);
}

/// Why no effect of the name loads: the file found, which does not load, or a resource of a kind that a material cannot
/// be made of that has the name.
std::string DescribeOtherResource(const std::string& name) {
  struct OtherKind {
    const char* type;
    const char* description;
  };
  constexpr OtherKind kOtherKinds[] = {{"ConstantBuffer", "a constant buffer's"}, {"Material", "a material's"}};
  const vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources || name.empty()) return {};
  const auto find = [&](const char* type) {
    ZUN::vString found;
    return Succeeded(resources->FindResourceW(type, name.c_str(), found)) ? std::string(found.View()) : std::string();
  };
  // The loader has told what is amiss with a file found as the effect's, a constant buffer among them.
  if (const std::string effectFile = find("Effect"); !effectFile.empty())
    return ZUN::Format(" (its file %s does not load; what it holds amiss is told above)", effectFile.c_str());
  for (const auto& [type, description] : kOtherKinds) {
    if (!find(type).empty()) return ZUN::Format(" (%s is %s name, not an effect's)", name.c_str(), description);
  }
  return {};
}

/// The hit shaders of a technique of ray-tracing passes without a ray-generation stage are found by the technique's
/// name when rays hit the material; drawn by a raster pass, such a technique compiles as nothing that draws.
bool HoldsOnlyHitShaders(const vEffect& effect, uint32_t technique) {
  const vArray<vEffectPass>& passes = effect.GetDesc().techniques[technique].passes;
  constexpr uint32_t kRayGeneration = vShader::Index(vShader::Stage::RayGeneration);
  return !passes.IsEmpty() && std::ranges::all_of(passes, [](const vEffectPass& pass) {
    return pass.isRayTracing && pass.stageShaders[kRayGeneration].IsEmpty();
  });
}

void ReadTechnique(const MaterialFileReport& report, const vEffect& effect, vMaterial& material) {
  const uint32_t value = report.Get(Parser::kRoot, "Technique", Parser::Type::String, "the first technique is kept");
  const std::string_view technique = report.GetParser().GetString(value);
  if (technique.empty() && effect.GetTechniqueIndex("") == vEffect::kInvalidIndex) return;
  if (const uint32_t index = effect.GetTechniqueIndex(technique.data());
      index != vEffect::kInvalidIndex && HoldsOnlyHitShaders(effect, index)) {
    report.Tell(MaterialFileReport::Quote("Technique"),
                ZUN::Format("names %.*s, whose passes hold only hit shaders: rays that hit the material find them by "
                            "themselves, and raster passes cannot draw with them; the first technique is kept",
                            static_cast<int>(technique.size()), technique.data()));
    return;
  }
  material.SetTechnique(technique.data());
  if (effect.GetTechniqueIndex(technique.data()) != vEffect::kInvalidIndex) return;

  std::vector<std::string_view> names;
  for (const vEffectTechnique& each : effect.GetDesc().techniques) names.push_back(each.name.View());
  report.Tell(MaterialFileReport::Quote("Technique"),
              ZUN::Format("names no technique of the effect %s%s; the material draws nothing",
                          effect.GetDesc().name.GetString(), ZUN::DescribeNearName(technique, names).c_str()));
}

bool NamesColor(std::string_view name) {
  constexpr std::string_view kWords[] = {"color", "colour"};
  return std::ranges::any_of(kWords, [&](std::string_view word) {
    const auto sameLetter = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
    return std::search(name.begin(), name.end(), word.begin(), word.end(), sameLetter) != name.end();
  });
}

/// A colour written as bytes, [200, 120, 40]: every number within 0 to 255 and one above 1. Told as a hint, since
/// nothing forbids a colour brighter than white.
std::string DescribeByteColor(const MaterialFileReport& report, uint32_t entry, vMaterial& material, Type type,
                              const char* name) {
  const vEffect::ParameterEntry* declared = FindDeclared(material, name);
  if ((type != Type::Float3 && type != Type::Float4) || !declared) return {};
  if (declared->info.secondaryType != vEffectParameter::SecondaryType::Color && !NamesColor(name)) return {};
  const Parser& parser = report.GetParser();
  double largest = 0;
  for (const uint32_t element : parser.GetElements(entry, kValueKey)) {
    const std::optional<double> number = parser.GetNumber(element);
    if (!number || *number < 0 || *number > 255) return {};
    largest = std::max(largest, *number);
  }
  if (largest <= 1) return {};
  return "\"Value\" looks like a colour in 0 to 255, where colours go from 0 to 1 (255 is 1); it is used as "
         "given";
}

/// The entries of a list by the names that they set, so that a name set again and again is told once, with a count.
class NameSettings {
 public:
  /// The entries that set one name, and what was told of them: a mistake made again with it is told once.
  struct Setting {
    std::string first;
    std::string last;
    size_t count = 0;
    std::unordered_set<std::string> told;
  };

  Setting& Add(const std::string& name, const std::string& entry) {
    Setting& setting = m_settings[name];
    if (setting.count++ == 0) {
      setting.first = entry;
      m_names.push_back(name);
    }
    setting.last = entry;
    return setting;
  }

  /// Once the list is read, when the counts are known.
  void TellRepeated(const MaterialFileReport& report) const {
    for (const std::string& name : m_names) {
      const Setting& setting = m_settings.at(name);
      if (setting.count < 2) continue;
      const std::string more = setting.count > 2 ? ZUN::Format(" and %zu more", setting.count - 2) : std::string();
      report.Tell(setting.last + " (" + name + ") :", ZUN::Format("sets %s again, after %s%s; the last value is used",
                                                                  name.c_str(), setting.first.c_str(), more.c_str()));
    }
  }

 private:
  std::unordered_map<std::string, Setting> m_settings;
  std::vector<std::string> m_names;  // in the order of their first entries
};

std::string ReadUserParameters(const MaterialFileReport& report, uint32_t object, vMaterial& material) {
  const auto accepts = [](Type type) { return type <= Type::UnorderedBuffer; };
  NameSettings settings;
  const auto apply = [&](uint32_t entry, Type type, const char* name, const std::string& where,
                         const EntryNotes& notes) {
    NameSettings::Setting& setting = settings.Add(name, where);
    std::string fault = ValueSetter(report, entry, material, name).Set(type);
    if (fault.empty()) fault = DescribeByteColor(report, entry, material, type, name);
    // A value under a misspelt key is absent, which the key's message says.
    if (notes.isValueMisspelt && report.GetParser().GetValueForKey(entry, kValueKey) == Parser::kNone) fault.clear();
    const std::string subject = where + " (" + name + ") :";
    if (!notes.borrowed.empty()) {
      report.Tell(subject, fault.empty() ? notes.borrowed : notes.borrowed + ", and then " + fault);
    } else if (!fault.empty() && setting.told.insert(fault).second) {
      report.Tell(subject, fault);
    }
  };
  std::string stop = ForEachParameter(report, object, "UserParameters", accepts, apply);
  settings.TellRepeated(report);
  return stop;
}

/// An input reaches the shader through the effect's resource of its name and kind: "" when there is one, else what the
/// effect has instead.
std::string DescribeUnreachedInput(const vEffect& effect, Type type, std::string_view name) {
  struct Kind {
    Type type;
    const char* description;
    bool isDeclared;
  };
  const vEffect::Desc& desc = effect.GetDesc();
  const Kind kinds[] = {{Type::Texture, "a texture (SAMPLER)", FindByName(desc.textures, name) != nullptr},
                        {Type::Image, "an image (STORAGE_IMAGE or IMAGE)", FindByName(desc.images, name) != nullptr},
                        {Type::UnorderedBuffer, "a buffer (STRUCTURED_BUFFER or BUFFER)",
                         FindByName(desc.unorderedBuffers, name) || FindByName(desc.buffers, name)}};
  for (const Kind& kind : kinds) {
    if (kind.isDeclared && kind.type == type) return {};
  }
  for (const Kind& kind : kinds) {
    if (!kind.isDeclared) continue;
    return ZUN::Format("the effect %s declares %.*s as %s, of another \"Type\"; what the pass binds to it does not "
                       "reach the shader",
                       desc.name.GetString(), static_cast<int>(name.size()), name.data(), kind.description);
  }
  std::vector<std::string_view> names;
  for (const auto& texture : desc.textures) names.push_back(texture.name.View());
  for (const auto& image : desc.images) names.push_back(image.name.View());
  for (const auto& buffer : desc.unorderedBuffers) names.push_back(buffer.name.View());
  for (const auto& buffer : desc.buffers) names.push_back(buffer.name.View());
  return ZUN::Format("the effect %s declares no texture, image or buffer %.*s%s; what the pass binds to it does not "
                     "reach the shader",
                     desc.name.GetString(), static_cast<int>(name.size()), name.data(),
                     ZUN::DescribeNearName(name, names).c_str());
}

std::string ReadInputParameters(const MaterialFileReport& report, uint32_t object, vMaterial& material) {
  const auto accepts = [](Type type) {
    return type == Type::Texture || type == Type::UnorderedBuffer || type == Type::Image;
  };
  return ForEachParameter(
      report, object, "InputParameters", accepts,
      [&](uint32_t, Type type, const char* name, const std::string& where, const EntryNotes& notes) {
        if (!notes.borrowed.empty()) report.Tell(where, notes.borrowed);
        if (const vEffect* effect = material.GetEffect()) {
          if (const std::string fault = DescribeUnreachedInput(*effect, type, name); !fault.empty())
            report.Tell(where + " (" + name + ") :", fault);
        }
        material.AddInputParameter(type, name);
      });
}

}  // namespace

vResource* vMaterialLoader::Load(const char* path) const {
  Parser parser;
  if (Failed(parser.ReadFile(path, "Unable to load material at path : "))) return nullptr;
  if (parser.GetType(Parser::kRoot) != Parser::Type::Object) {
    ZUN::LogDefault(ZUN::kLogWarning, "Error while loading material %s : the document is %s where an object belongs",
                    path, DescribeJSONType(parser.GetType(Parser::kRoot)));
    return nullptr;
  }
  const MaterialFileReport report(parser, path);
  report.TellUnknownKeys(Parser::kRoot, kFileKeys);

  const std::string effectName = parser.GetString(
      report.Get(Parser::kRoot, "Effect", Parser::Type::String, "the default effect is used, if there is one"));
  vResourceManager* resources = vResourceManager::GetInstance();
  auto* effect = resources ? dynamic_cast<vEffect*>(resources->Get("Effect", effectName.c_str(), true)) : nullptr;
  if (!effect) {
    const bool namesNone = parser.GetValueForKey(Parser::kRoot, "Effect") == Parser::kNone;
    ZUN::LogDefault(ZUN::kLogWarning, "%s : Unable to create material of effect %s%s", path, effectName.c_str(),
                    namesNone ? "(the file has no \"Effect\", and no default effect is registered)"
                              : DescribeOtherResource(effectName).c_str());
    return nullptr;
  }
  if (!effectName.empty() && !resources->IsLoaded("Effect", effectName.c_str())) {
    report.Tell(MaterialFileReport::Quote("Effect"),
                ZUN::Format("names the effect %s, which does not load; the default effect %s is used",
                            effectName.c_str(), effect->GetDesc().name.GetString()));
  }

  vMaterial* material = vMaterial::CreateInstance(effect);
  ReadTechnique(report, *effect, *material);
  material->SetOptions(ReadOptions(report, *effect));

  if (const std::string stop = ReadUserParameters(report, Parser::kRoot, *material); !stop.empty())
    ZUN::LogDefault(ZUN::kLogWarning, "Error while parsing material %s user parameters : %s", path, stop.c_str());
  if (const std::string stop = ReadInputParameters(report, Parser::kRoot, *material); !stop.empty())
    ZUN::LogDefault(ZUN::kLogWarning, "Error while parsing material %s input parameters : %s", path, stop.c_str());
  return material;
}

vStatus vMaterialLoader::Unload(vResource* resource) const {
  return RefuseNullOnUnload(resource, "vMaterialLoader::Unload : trying to delete NULL material");
}

vStatus vMaterialLoader::_ReadUserParameters(const Parser& parser, uint32_t object, vMaterial* material) const {
  if (!material) return kStatusFail;
  return ReadUserParameters(MaterialFileReport(parser, ""), object, *material).empty() ? kStatusOk : kStatusFail;
}

vStatus vMaterialLoader::_ReadInputParameters(const Parser& parser, uint32_t object, vMaterial* material) const {
  if (!material) return kStatusFail;
  return ReadInputParameters(MaterialFileReport(parser, ""), object, *material).empty() ? kStatusOk : kStatusFail;
}
