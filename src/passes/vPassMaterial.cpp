/*
 * Gives a pass its own instance of a named material, set up from the description, and readies it
 * for drawing in each frame. Read gathers names and parameters into a header, and Create clones
 * the material and applies options, technique, parameters and inputs to the clone. Prepare
 * refreshes the parameters that depend on the request and appends a runtime record, which
 * GetPrepared then finds at the end of the list. If Create finds no material it says so, and the
 * per-frame updates do nothing.
 */
#include "passes/vPassMaterial.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "core/vResourceManager.h"
#include "effects/vEffect.h"
#include "frame/vRequestOptions.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemRuntime.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

namespace {

/// Whether every program of the effect samples the texture, whatever its options.
bool IsAlwaysSampled(const vEffect* effect, const ZUN::vString& name) {
  const vEffect::TextureDesc* texture = effect ? effect->FindTexture(name.View()) : nullptr;
  if (!texture) return false;
  // Without declarations the sampler type decides. With them, a single one free of conditions is
  // enough, since it applies under every set of options; a texture whose declarations all have
  // conditions gives false.
  if (texture->declarations.IsEmpty()) return texture->samplerType != vEffectSamplerType::None;
  return std::ranges::any_of(texture->declarations, [](const vEffectSamplerDeclaration& declaration) {
    return declaration.conditions.IsEmpty();
  });
}

// entry.name is a byte offset into the parameter block, where the name is stored as
// zero-terminated text. The bound is tested first, since an offset past the block must not be
// read.
bool IsGiven(const vMaterialParameterList& parameters, const ZUN::vString& name) {
  return std::ranges::any_of(parameters.entries, [&](const vMaterialParameterEntry& entry) {
    return entry.name < parameters.block.Size() &&
           name.View() == reinterpret_cast<const char*>(parameters.block.Data() + entry.name);
  });
}

/// An input that "Inputs" leaves out and no parameter gives while the shader samples it, one past the last, and an
/// image without an access.
void TellInputsThatDoNotFit(const vPassCreationContext& context, const vMaterial& material,
                            std::span<const uint32_t> inputs,
                            std::span<const vMaterialParameterList* const> parameters, const char* materialName,
                            const char* caller) {
  const uint32_t count = material.GetInputParametersCount();
  // The test also keeps the unsigned difference below from wrapping: five names for a material
  // that takes three give "the last 2 are not bound".
  if (inputs.size() > count) {
    context.Tell("%s : \"Inputs\" names %zu resources, and the material %s takes %u; the last %zu %s not bound",
                 caller, inputs.size(), materialName, count, inputs.size() - count, inputs.size() - count == 1 ? "is" : "are");
  }
  std::string unbound;
  for (uint32_t i = 0; i < count; ++i) {
    vEffectParameter::Type type{};
    ZUN::vString name;
    material.GetInputParameter(i, type, name);
    // Stays null for inputs past the named ones, so the image check below concerns only inputs
    // that the description binds.
    const vPassSystemResourceDesc* target =
        i < inputs.size() ? vPassResourceManager::GetDesc(inputs[i], vPassSystemResourceDesc::EType::RenderTarget)
                          : nullptr;
    if (type == vEffectParameter::Type::Image && target && target->renderTarget.access == vImage::Desc::Access::Disabled) {
      context.Tell("%s : the material %s writes its input %s as an image, and \"%s\" has no \"Access\" in %s; the "
                   "shader writes nothing into it",
                   caller, materialName, name.GetString(), RecallResourceName(inputs[i]).c_str(),
                   context.runtime ? context.runtime->GetResourceSetSource() : "its resource set");
    }
    const auto gives = [&](const vMaterialParameterList* list) { return IsGiven(*list, name); };
    // An input is reported only if all three hold: "Inputs" does not reach it, no parameter list
    // gives it, and the effect samples it under any options. One that is sampled only under
    // conditions may rightly be left out, so it is passed over.
    if (i >= inputs.size() && std::ranges::none_of(parameters, gives) && IsAlwaysSampled(material.GetEffect(), name)) unbound += (unbound.empty() ? "" : ", ") + std::string(name.View());
  }
  if (!unbound.empty()) {
    context.Tell("%s : the material %s takes %u input%s, and \"Inputs\" names %zu; nothing is bound to %s, which the "
                 "shader reads as blank",
                 caller, materialName, count, count == 1 ? "" : "s", inputs.size(), unbound.c_str());
  }
}

}  // namespace

void vPassMaterial::Read(const vPassReadContext& context, Header& header) {
  context.Read("MaterialName", header.name);
  context.Read("InstanceTechnique", header.technique);
  context.ReadStrings("Inputs", header.inputs);
  vPassSystemUtils::ReadShaderOptions(context, header.shaderOptions);
  // Splits the parameters in two: Create sets the direct ones once, while those from a source are
  // written again at each UpdateFromSource.
  vPassSystemUtils::ReadMaterialParameters(context, header.direct, header.fromSource);
}

void vPassMaterial::Create(const vPassCreationContext& context, const Header& header, vPassResources& resources,
                           const char* caller) {
  const char* name = context.GetString(header.name);
  vResourceManager* manager = vResourceManager::GetInstance();
  if (manager && header.name) m_base = dynamic_cast<vMaterial*>(manager->Get("Material", name));
  // The instance is made only when the base was found, so a null m_material is the one sign of
  // failure that this and the per-frame methods test.
  if (m_base) m_material = vMaterial::CreateInstance(nullptr);
  if (!m_material) {
    context.Tell("%s : unable to get material %s", caller, name);
    return;
  }

  // From here on the changes go to the clone, and the material named in the description is not
  // written.
  m_material->CloneFrom(m_base.Get());
  if (header.shaderOptions.count != 0) {
    // On a conflict the material's value wins.
    const vShaderOptions::Handle options = vPassBase::_BuildShaderOptions(context, header.shaderOptions);
    m_material->SetOptions(vShaderOptions::CombineOptions(m_material->GetOptions(), options));
    if (const vEffect* effect = m_material->GetEffect()) {
      vPassSystemUtils::TellUnreadOptions(context.where, options, {&effect, 1},
                                          ZUN::Format("%s, material %s", caller, name).c_str());
    }
  }
  if (header.technique) _SetTechnique(context, context.GetString(header.technique), name, caller);

  // Gathers the ids of the resources that the material reads, to be declared at the end so that
  // they are resolved before drawing. Duplicates and 0 do no harm, as vPassResources drops them.
  vArray<uint32_t> used;
  const vMaterialParameterList direct = vPassSystemUtils::CopyParameterList(context, header.direct);
  vPassSystemUtils::SetMaterialParameters(*m_material, direct, used);
  m_fromSource = vPassSystemUtils::CopyParameterList(context, header.fromSource);
  // The place and the subject are kept because missing sources are checked only at the first
  // update, when the creation context is no longer at hand.
  m_where = context.where;
  m_subject = ZUN::Format("%s, material %s", caller, name);
  const vMaterialParameterList* const lists[] = {&direct, &m_fromSource};
  vPassSystemUtils::TellUnreadParameters(context, *m_material, lists,
                                         ZUN::Format("%s, material %s", caller, name).c_str());
  const std::vector<uint32_t> inputs = context.GetNameIds(header.inputs);
  TellInputsThatDoNotFit(context, *m_material, inputs, lists, name, caller);
  // Stops at the shorter of the two counts. With five names and three inputs, slots 0 to 2 are
  // bound, while the loops below still declare all five as read.
  for (uint32_t input = 0; input < std::min<size_t>(inputs.size(), m_material->GetInputParametersCount()); ++input)
    (void)m_material->SetInput(input, inputs[input]);
  for (const uint32_t id : inputs) used.Append(id);
  for (const uint32_t id : used) resources.AddReadResource(id);
}

void vPassMaterial::_SetTechnique(const vPassCreationContext& context, const char* technique, const char* materialName,
                                  const char* caller) {
  m_material->SetTechnique(technique);
  const vEffect* effect = m_material->GetEffect();
  if (!effect || effect->GetTechniqueIndex(technique) != vEffect::kInvalidIndex) return;
  // A technique that differs only in letter case is offered in the message but not used in place
  // of the given name.
  const char* variant = effect->FindTechniqueIgnoringCase(technique);
  context.Tell(
      "%s : \"InstanceTechnique\" %s names no technique of the material %s (effect %s)%s%s%s; the pass draws "
      "nothing with it",
      caller, technique, materialName, effect->GetDesc().name.GetString(),
      variant ? " (names are case-sensitive: \"" : "", variant ? variant : "", variant ? "\")" : "");
}

vMaterial* vPassMaterial::Get() const { return m_material.Get(); }

void vPassMaterial::UpdateFromSource(const vPushContext& frame) const {
  if (!m_material) return;
  // The exchange raises the flag in the same step as it tests it, so the check is made once and
  // not in each frame. The flag is used up even if that first frame has no options.
  if (!std::exchange(m_isSourceChecked, true))
    vPassSystemUtils::TellMissingSources(m_where, *m_material, m_fromSource, frame.options, m_subject.c_str());
  if (frame.options) vPassSystemUtils::UpdateMaterialParameters(*m_material, m_fromSource, *frame.options);
}

// The push context must not be null, as it is used before any test; vPassBase::Prepare returns
// early without one.
void vPassMaterial::Prepare(vExecuteContext& context, vColorMode::Type colorMode) const {
  const vPushContext& frame = *context.pushContext;
  if (!m_material || !frame.passSystemRuntime) return;
  // Comes before the record is made, so that the record is prepared with this frame's values.
  UpdateFromSource(frame);
  if (vRuntimeMaterial* record = vPassBase::_AppendRuntimeMaterial(context))
    m_material->Prepare({}, context.resources, frame.passSystemRuntime->GetPassSlots(), *record, colorMode);
}

// Looks only at the last record, so it must be called before another material appends its own. A
// record without a shader counts as not prepared.
const vRuntimeMaterial* vPassMaterial::GetPrepared(const vExecuteContext& context) {
  if (context.runtimeMaterials.IsEmpty() || !context.runtimeMaterials.Last().shader) return nullptr;
  return &context.runtimeMaterials.Last();
}
