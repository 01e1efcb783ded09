#include "scene/vMaterialLoader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "core/vResourceManager.h"
#include "effects/loaders/Unload.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "passes/vPassSystemUtils.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

namespace {

using Parser = ZUN::vJSONParser;
using Type = vEffectParameter::Type;

constexpr const char* kValueKey = "Value";

/// Walks a list of {"Type", "Name"} objects. An entry without a type takes that of the entry before; one that still has
/// none, or has no name, is passed over. Stops at what is not an object and at a type that `accepts` refuses.
template <class Accepts, class Apply>
vStatus ForEachParameter(const Parser& parser, uint32_t object, const char* key, Accepts accepts, Apply apply) {
  std::optional<Type> type;
  for (const uint32_t entry : parser.GetElements(object, key)) {
    if (parser.GetType(entry) != Parser::Type::Object) return kStatusFail;
    if (Type given{}; Succeeded(vPassSystemUtils::ReadParameterType(parser, entry, "Type", given))) type = given;
    if (type && !accepts(*type)) return kStatusFail;

    std::string name;
    if (type && Succeeded(parser.ReadString(entry, "Name", name)))
      apply(entry, *type, name.c_str());
    else
      ZUN::LogDefault(ZUN::kLogWarning, "An entry of %s has no usable type or name and is skipped", key);
  }
  return kStatusOk;
}

bool IsDeclaredAs(const vMaterial& material, const char* name, Type type) {
  const vEffect* effect = material.GetEffect();
  const vEffect::ParameterEntry* entry =
      effect ? effect->GetParametersTable()->parameters.Find(ZUN::HashName(name)) : nullptr;
  return entry && entry->info.type == type;
}

/// Sets one parameter from an entry of the file.
class ValueSetter {
 public:
  ValueSetter(const Parser& parser, uint32_t entry, vMaterial& material, const char* name)
      : m_parser(parser), m_entry(entry), m_material(material), m_name(name) {}

  /// False when the entry has no usable value or the material does not take it.
  bool Set(Type type) const {
    switch (type) {
      case Type::Int: return SetScalar<int32_t>(&Parser::ReadInteger, &vMaterial::SetParameterInt);
      case Type::Bool: return SetScalar<bool>(&Parser::ReadBoolean, &vMaterial::SetParameterBool);
      case Type::Float: return SetScalar<float>(&Parser::ReadFloat, &vMaterial::SetParameterFloat);
      case Type::Float2: return SetNumbers(&vMaterial::SetParameterFloat2);
      case Type::Float3: return SetNumbers(&vMaterial::SetParameterFloat3);
      case Type::Float4: return SetNumbers(&vMaterial::SetParameterFloat4);
      case Type::Float4x4: return SetNumbers(&vMaterial::SetParameterMatrix);
      case Type::Double4x4:
        return IsDeclaredAs(m_material, m_name, Type::Double4x4) ? SetNumbers(&vMaterial::SetParameterMatrixd)
                                                                 : SetNumbers(&vMaterial::SetParameterMatrix);
      case Type::Texture: return SetTexture();
      default: return true;  // a file cannot name samplers and buffers
    }
  }

 private:
  template <class Value>
  bool SetScalar(vStatus (Parser::*read)(uint32_t, std::string_view, Value&) const,
                 vStatus (vMaterial::*set)(const char*, Value)) const {
    Value value{};
    return Succeeded((m_parser.*read)(m_entry, kValueKey, value)) && Succeeded((m_material.*set)(m_name, value));
  }

  template <template <class> class Value, class Scalar>
  bool SetNumbers(vStatus (vMaterial::*set)(const char*, const Value<Scalar>&)) const {
    constexpr size_t kCount = sizeof(Value<Scalar>) / sizeof(Scalar);
    std::array<double, kCount> numbers{};
    uint32_t count = 0;
    if (Failed(m_parser.ReadDoubleArray(m_entry, kValueKey, numbers, &count)) || count != kCount) return false;

    std::array<Scalar, kCount> scalars{};
    std::ranges::transform(numbers, scalars.begin(), [](double number) { return static_cast<Scalar>(number); });
    return Succeeded((m_material.*set)(m_name, std::bit_cast<Value<Scalar>>(scalars)));
  }

  bool SetTexture() const {
    std::string resource;
    vResourceManager* resources = vResourceManager::GetInstance();
    if (!resources || Failed(m_parser.ReadString(m_entry, kValueKey, resource))) return false;

    const ZUN::vSmartPtr texture(dynamic_cast<vTextureResource*>(resources->Get("Texture", resource.c_str(), true)));
    return Succeeded(m_material.SetParameterTexture(m_name, texture.Get())) && texture;
  }

  const Parser& m_parser;
  const uint32_t m_entry;
  vMaterial& m_material;
  const char* const m_name;
};

handletd<vShaderOptions> ReadOptions(const Parser& parser) {
  std::vector<std::string> names;
  parser.ReadStringArray(Parser::kRoot, "ShaderOptions", names);
  vArray<vShaderOptionDesc> options;
  for (const std::string& name : names) options.Append({name.c_str(), 1});
  return vShaderOptions::Create(options);
}

}  // namespace

vResource* vMaterialLoader::Load(const char* path) const {
  Parser parser;
  if (Failed(parser.ReadFile(path))) {
    ZUN::LogDefault(ZUN::kLogWarning, "Unable to load material at path : %s", path);
    return nullptr;
  }
  if (parser.GetType(Parser::kRoot) != Parser::Type::Object) {
    ZUN::LogDefault(ZUN::kLogWarning, "Error while loading material %s", path);
    return nullptr;
  }

  std::string effectName;
  parser.ReadString(Parser::kRoot, "Effect", effectName);
  vResourceManager* resources = vResourceManager::GetInstance();
  auto* effect = resources ? dynamic_cast<vEffect*>(resources->Get("Effect", effectName.c_str(), true)) : nullptr;
  if (!effect) {
    ZUN::LogDefault(ZUN::kLogWarning, "Unable to create material of effect %s", effectName.c_str());
    return nullptr;
  }

  vMaterial* material = vMaterial::CreateInstance(effect);
  std::string technique;
  parser.ReadString(Parser::kRoot, "Technique", technique);
  if (!technique.empty() || effect->GetTechniqueIndex("") != vEffect::kInvalidIndex)
    material->SetTechnique(technique.c_str());
  material->SetOptions(ReadOptions(parser));

  if (Failed(_ReadUserParameters(parser, Parser::kRoot, material)))
    ZUN::LogDefault(ZUN::kLogWarning, "Error while parsing material %s user parameters", path);
  if (Failed(_ReadInputParameters(parser, Parser::kRoot, material)))
    ZUN::LogDefault(ZUN::kLogWarning, "Error while parsing material %s input parameters", path);
  return material;
}

vStatus vMaterialLoader::Unload(vResource* resource) const {
  return RefuseNullOnUnload(resource, "vMaterialLoader::Unload : trying to delete NULL material");
}

vStatus vMaterialLoader::_ReadUserParameters(const Parser& parser, uint32_t object, vMaterial* material) const {
  if (!material) return kStatusFail;
  const auto accepts = [](Type type) { return type <= Type::UnorderedBuffer; };
  return ForEachParameter(parser, object, "UserParameters", accepts, [&](uint32_t entry, Type type, const char* name) {
    if (ValueSetter(parser, entry, *material, name).Set(type)) return;
    ZUN::LogDefault(ZUN::kLogWarning, "Material parameter %s is not declared with that type, or has no usable value",
                    name);
  });
}

vStatus vMaterialLoader::_ReadInputParameters(const Parser& parser, uint32_t object, vMaterial* material) const {
  if (!material) return kStatusFail;
  const auto accepts = [](Type type) {
    return type == Type::Texture || type == Type::UnorderedBuffer || type == Type::Image;
  };
  return ForEachParameter(parser, object, "InputParameters", accepts,
                          [&](uint32_t, Type type, const char* name) { material->AddInputParameter(type, name); });
}
