#include "effects/client/vSAXPQOVAHandler.h"

#include <algorithm>
#include <span>
#include <utility>

#include "effects/FindByName.h"
#include "effects/client/ClientLimits.h"
#include "effects/client/ClientNames.h"
#include "effects/xml/Vocabularies.h"
#include "kernel/vLog.h"
#include "shaders/permutation/vPermutationBuilder.h"

/// A boolean element inside a pass.
struct vSAXPQOVAHandler::Feature {
  enum class Kind {
    DefineIfTrue,
    DefineIfFalse,
    DefineOrRefuse,  ///< False makes the file fail.
    ManualDepthTest,
    AlphaTest,
    Ignored,
  };

  std::string_view name;
  Kind kind;
  const char* define = nullptr;
};

namespace {

constexpr const char* kManualDepthStateName = "dstModified";

/// A word's position is the value of its define.
constexpr Vocabulary ParsePolygonOffset("Backward2", "Backward1", "Backward0", "Neutral", "Frontward0", "Frontward1");

/// The features that effects must be authorized to use, which the loader removes from the others.
bool IsAdvancedDefine(std::string_view name) { return name.starts_with("PQOVA_ENABLE_"); }

/// The options by which the engine's code lets a client switch it: those that call its entry points, as a version 0
/// file names them, and those that the base effect follows. Any other option of a client's must leave the engine's code
/// as it is.
constexpr std::string_view kClientSwitches[] = {
    "_HAS_CLIENT_VERTEX", "_HAS_CLIENT_GEOMETRY", "_HAS_CLIENT_SURFACE", "_HAS_CLIENT_LIGHT", "_HAS_CLIENT_AMBIENT",
    "_HAS_CLIENT_COLOR",  "UseTexture",           "VertexColor",         "NumberOfDirLights", "NumberOfSpotLights"};

bool IsClientSwitch(std::string_view name) { return std::ranges::count(kClientSwitches, name) > 0; }

vEffectPass::EngineSourceCounts CountSources(const vEffectPass& pass) {
  vEffectPass::EngineSourceCounts counts{.common = pass.commonShaders.Count()};
  for (uint32_t stage = 0; stage < vEffectPass::kStageCount; ++stage)
    counts.stages[stage] = pass.stageShaders[stage].Count();
  return counts;
}

void Prepend(vArray<ZUN::vString>& list, const vArray<ZUN::vString>& front) {
  if (!front.IsEmpty()) list.InsertRange(list.begin(), front.begin(), front.end());
}

}  // namespace

std::span<const vSAXPQOVAHandler::Feature> vSAXPQOVAHandler::_GetFeatures() {
  using enum Feature::Kind;
  static constexpr Feature kFeatures[] = {
      {"LIGHTING", DefineIfFalse, "_PQOVA_NOLIGHTING"},
      {"IBL_CONTROL", DefineIfTrue, "PQOVA_ENABLE_IBL_CONTROL"},
      {"BRDF_CONTROL", DefineIfTrue, "PQOVA_ENABLE_BRDF_CONTROL"},
      {"BLINN_PHONG_NDF", DefineIfTrue, "PQOVA_ENABLE_BLINN_PHONG_NDF"},
      {"CUSTOM_BRDF_LAYER", DefineIfTrue, "PQOVA_ENABLE_CUSTOM_BRDF_LAYER"},
      {"IBL_MIRROR_MAP", DefineIfTrue, "PQOVA_ENABLE_IBL_MIRROR_MAP"},
      {"DISABLE_GLOSSINESS_SMOOTHING", DefineIfTrue, "V_DISABLE_GLOSSINESS_SMOOTHING"},
      {"ENABLE_TANGENT_SPACE", DefineOrRefuse, "NeedTangentSpace"},
      {"TRANSPARENT_MANUAL_ZTEST", ManualDepthTest, "ManualZTest"},
      {"MAKE_ALPHA_TEST", AlphaTest},
      {"POST_OPAQUE", Ignored},
      {"ACCESS_MIRROR_MAP", DefineOrRefuse, "MirrorMapAccess"},
      {"HIGH_PRECISION_CAMERA", DefineOrRefuse, "HighPrecisionCamera"},
  };
  return kFeatures;
}

const vSAXPQOVAHandler::Feature* vSAXPQOVAHandler::_FindFeature(std::string_view name) {
  const std::span features = _GetFeatures();
  return FindByName(features, name);
}

vSAXPQOVAHandler::vSAXPQOVAHandler(const vEffectDesc* baseDesc) : m_baseDesc(baseDesc) { _CopyBaseDesc(true); }

void vSAXPQOVAHandler::_CopyBaseDesc(bool clearNameLists) {
  if (!m_baseDesc) return;
  m_state = {.desc = *m_baseDesc};
  vEffectDesc& desc = m_state.desc;
  desc.techniques.Clear();
  desc.transparentManualZTest = false;
  if (clearNameLists) {
    desc.constantBufferNames.Clear();
    desc.samplerNames.Clear();
  }
}

vStatus vSAXPQOVAHandler::_OnStartElement(std::string_view name, std::string_view enclosing,
                                          ZEKSAXAttributes attributes) {
  if (name == "PQOVA") {
    m_version = 0;
    m_isVersionRefused = false;
    m_isVersionUnreadable = false;
    return kStatusOk;
  }
  if (name == "VERSION" || name == "POLYGON_OFFSET" || _FindFeature(name)) return kStatusOk;
  if (name == "TECHNIQUE" && m_state.desc.techniques.Count() >= client_limits::kMaxTechniques) {
    return ToStatus(
        _RefuseLimit("a client effect has at most " + std::to_string(client_limits::kMaxTechniques) + " techniques"));
  }
  if (name == "DST_STATE_GROUP") _CloseManualDepthState();
  return vSAXFxCommonHandler::_OnStartElement(name, enclosing, attributes);
}

vStatus vSAXPQOVAHandler::_OnEndElement(std::string_view name, std::string_view enclosing) {
  // A file with errors is refused already; a name that the schema refused is not told twice.
  if (name == "PQOVA" && enclosing.empty() && GetErrorCount() == 0) {
    client_names::CheckDeclarationNames(m_state.desc, [&](const std::string& message) { _RefuseFile(message); });
  }
  if (name == "VERSION") return ToStatus(_ReadVersion());
  if (name == "POLYGON_OFFSET") return ToStatus(_ApplyPolygonOffset());
  if (name == "SAMPLER_TYPE" && enclosing == "SAMPLER" && !_CheckSamplerType()) return kStatusOk;
  if (const Feature* feature = _FindFeature(name)) return ToStatus(m_state.currentPass && _ApplyFeature(*feature));
  if (name == "SHADER_OPTION" && m_state.currentPass && m_state.currentShaderOption &&
      !IsClientSwitch(m_state.currentShaderOption->name)) {
    m_state.currentPass->clientOptions.Append(m_state.currentShaderOption->name);
  }

  const vStatus status = vSAXFxCommonHandler::_OnEndElement(name, enclosing);
  if (!m_state.currentPass) _CloseManualDepthState();
  return status;
}

bool vSAXPQOVAHandler::_ApplyFeature(const Feature& feature) {
  using enum Feature::Kind;
  bool isOn = false;
  if (Failed(_GetValue().GetBoolean(isOn)) && feature.kind != Ignored) return false;
  switch (feature.kind) {
    case DefineIfTrue: return !isOn || _AddDefine(feature.define);
    case DefineIfFalse: return isOn || _AddDefine(feature.define);
    case DefineOrRefuse: return isOn && _AddDefine(feature.define);
    case ManualDepthTest: return !isOn || (_ApplyManualDepthTest() && _AddDefine(feature.define));
    case AlphaTest: m_state.desc.makeAlphaTest |= isOn; break;
    case Ignored: break;
  }
  return true;
}

bool vSAXPQOVAHandler::_ApplyPolygonOffset() {
  uint16_t offset = 0;
  if (Failed(ParsePolygonOffset(_GetValue(), &offset))) return false;
  return _GetValue().GetString() == "Neutral" || _AddDefine("FragmentDepthOffsetForSurface", offset);
}

bool vSAXPQOVAHandler::_ApplyManualDepthTest() {
  _CloseManualDepthState();
  if (m_state.currentDepthStencilState) return false;
  vEffectDepthStencilStateDesc group{kManualDepthStateName, vDepthStencilState::Desc::Default()};
  group.desc.depthTest = false;
  m_state.currentDepthStencilState = m_state.desc.depthStencilStates.Emplace(std::move(group));
  m_isManualDepthStateOpen = true;
  m_state.currentPass->depthStencilState = kManualDepthStateName;
  m_state.desc.transparentManualZTest = true;
  return m_state.currentDepthStencilState != nullptr;
}

/// No element's end closes that group, so it is closed with its pass, or when another group needs the list.
void vSAXPQOVAHandler::_CloseManualDepthState() {
  if (!std::exchange(m_isManualDepthStateOpen, false)) return;
  m_state.currentDepthStencilState = nullptr;
  m_state.currentStencilFace = nullptr;
}

bool vSAXPQOVAHandler::_AddDefine(const char* name, uint16_t value) {
  // An open SHADER_OPTION lives in the same list.
  return m_state.currentPass && !m_state.currentShaderOption && m_state.currentPass->defines.Append({name, value});
}

bool vSAXPQOVAHandler::_CheckSamplerType() {
  vEffectSamplerType type = vEffectSamplerType::None;
  // The engine declares a texture without a sampler only for the rays' programs, where client code samples none.
  if (Failed(ParseSamplerType(_GetValue(), &type)) || type <= vEffectSamplerType::SamplerCubeArray) return true;
  return _Refuse(client_names::FillIn(
      "SAMPLER_TYPE '%s' is a texture without a sampler, which client code cannot sample: a client's SAMPLER is of a "
      "type from sampler1D to samplerCubeArray",
      {client_names::Quote(_GetValue().GetString())}));
}

bool vSAXPQOVAHandler::_ReadVersion() {
  if (Succeeded(_GetValue().GetUint32(m_version))) return _CheckVersion();
  // Told once here: the passes say nothing of a version that the file does not give.
  m_isVersionUnreadable = true;
  const auto [min, max] = GetSupportedVersionRange();
  _Refuse(client_names::FillIn("VERSION '%s' is not a number: this loader reads versions between %d and %d",
                               {client_names::Quote(_GetValue().GetString()), std::to_string(min), std::to_string(max)}));
  return true;
}

bool vSAXPQOVAHandler::_CheckVersion() {
  if (m_isVersionUnreadable) return true;  // the file is refused already, and its passes need not say so
  const auto [min, max] = GetSupportedVersionRange();
  if (m_version >= min && m_version <= max) return true;
  // Told in full once; every pass that fails with it says why.
  if (std::exchange(m_isVersionRefused, true)) {
    return _Refuse(client_names::FillIn("the pass is refused, as the file's PQOVA version %d is unsupported",
                                        {std::to_string(m_version)}));
  }
  return _Refuse(client_names::FillIn(
      "PQOVA version %d is unsupported by this loader (only versions between %d and %d are supported).",
      {std::to_string(m_version), std::to_string(min), std::to_string(max)}));
}

client_names::DefineRules vSAXPQOVAHandler::_GetDefineRules() const {
  client_names::DefineRules rules;
  rules.isEngineName = [](std::string_view name) {
    const auto isFeatureDefine = [&](const Feature& feature) {
      // The loader's authorization rule decides on the advanced features, as it does for defines.
      return feature.define && feature.define == name && !IsAdvancedDefine(name);
    };
    static constexpr std::string_view kOtherDefines[] = {"FragmentDepthOffsetForSurface"};
    return std::ranges::any_of(_GetFeatures(), isFeatureDefine) || std::ranges::count(kOtherDefines, name) > 0 ||
           IsBuilderDefine(name);
  };
  return rules;
}

std::string vSAXPQOVAHandler::_DescribePass() const {
  const vEffectTechnique* const technique = m_state.currentTechnique;
  const vEffectPass* const pass = m_state.currentPass;
  if (!technique || !pass) return "";
  const size_t number = static_cast<size_t>(pass - technique->passes.begin()) + 1;
  std::string text = " (technique '" + client_names::Quote(technique->name) + "', pass " + std::to_string(number);
  if (!pass->name.IsEmpty()) text += " '" + client_names::Quote(pass->name) + "'";
  return text + ")";
}

bool vSAXPQOVAHandler::_Refuse(const std::string& message) {
  Log(message + _DescribePass(), LogType::Error);
  return false;
}

bool vSAXPQOVAHandler::_RefuseFile(const std::string& message) {
  Log(message, LogType::Error, /*namesLine=*/false);
  return false;
}

bool vSAXPQOVAHandler::_RefuseLimit(const std::string& limit) {
  _Stop(limit + _DescribePass());
  return false;
}

const vEffectPass* vSAXPQOVAHandler::_FindBasePass(bool isRayTracing) const {
  const uint32_t index = _SelectBasePass(isRayTracing);
  if (!m_baseDesc || index >= m_baseDesc->techniques.Count()) return nullptr;
  const vArray<vEffectPass>& passes = m_baseDesc->techniques[index].passes;
  return passes.IsEmpty() ? nullptr : &passes[0];
}

void vSAXPQOVAHandler::_InitPass(vEffectPass& pass, bool isRayTracing) {
  // Each pass starts as a copy of a base pass, so their number is bounded before the copy.
  size_t passCount = 0;
  for (const vEffectTechnique& technique : m_state.desc.techniques) passCount += technique.passes.Count();
  if (passCount > client_limits::kMaxPasses) {
    _RefuseLimit("a client effect has at most " + std::to_string(client_limits::kMaxPasses) + " passes");
    return;
  }
  const vEffectPass* const basePass = _FindBasePass(isRayTracing);
  if (!basePass) return vSAXFxCommonHandler::_InitPass(pass, isRayTracing);
  pass = *basePass;
  pass.commonShaders.Clear();
  for (auto& sources : pass.stageShaders) sources.Clear();
}

bool vSAXPQOVAHandler::_ValidatePass(const vEffectPass& pass) {
  if (!_CheckVersion()) return false;
  // The pass holds only the client's sources yet: its base pass's come with the stage usage.
  bool isSupplied = true;
  for (uint32_t stage = 0; stage < vEffectPass::kStageCount; ++stage) {
    if (pass.stageShaders[stage].IsEmpty() || (vShader::ClientStageMask() & 1u << stage) != 0) continue;
    isSupplied = _Refuse(client_names::FillIn(
        "%s '%s' is refused: it %s",
        {vShader::ShaderNames[stage], client_names::Quote(pass.stageShaders[stage][0]), vShader::kNoClientStage}));
  }
  return isSupplied &&
         (GetErrorCount() > 0 ||
          client_names::CheckPassNames(pass, _GetDefineRules(), [&](const std::string& message) { _Refuse(message); }));
}

std::string vSAXPQOVAHandler::_InOpenPass(const std::string& message) const { return message + _DescribePass(); }

void vSAXPQOVAHandler::_UpdateStageUsage(vEffectPass& pass) {
  // The flags tell of the client's own sources only.
  pass.stageUsed = {};
  vSAXFxCommonHandler::_UpdateStageUsage(pass);

  const vEffectPass* const basePass = _FindBasePass(pass.isRayTracing);
  pass.engineSources = vEffectPass::EngineSourceCounts{};
  if (!basePass) return;
  // A model's pass was read as a client's: its own sources are not the engine's either.
  pass.engineSources = basePass->engineSources.value_or(CountSources(*basePass));
  Prepend(pass.commonShaders, basePass->commonShaders);
  for (uint32_t stage = 0; stage < vEffectPass::kStageCount; ++stage) {
    Prepend(pass.stageShaders[stage], basePass->stageShaders[stage]);
  }
}

void vSAXPQOVAHandler::_OnSamplerDeclared() { m_state.desc.samplerNames.Append(m_state.currentTexture->name); }
