#include "passes/vPassMaterial.h"

#include "core/vResourceManager.h"
#include "effects/vEffect.h"
#include "frame/vRequestOptions.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "passes/vPassAuthoring.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

void vPassMaterial::Read(const vPassReadContext& context, Header& header) {
  context.Read("MaterialName", header.name);
  context.Read("InstanceTechnique", header.technique);
  context.ReadStrings("Inputs", header.inputs);
  vPassSystemUtils::ReadShaderOptions(context, header.shaderOptions);
  vPassSystemUtils::ReadMaterialParameters(context, header.direct, header.fromSource);
}

void vPassMaterial::Create(const vPassCreationContext& context, const Header& header, vPassResources& resources,
                           const char* caller) {
  const char* name = context.GetString(header.name);
  vResourceManager* manager = vResourceManager::GetInstance();
  if (manager && header.name) m_base = dynamic_cast<vMaterial*>(manager->Get("Material", name));
  if (m_base) m_material = vMaterial::CreateInstance(nullptr);
  if (!m_material) {
    context.Tell("%s : unable to get material %s", caller, name);
    return;
  }

  m_material->CloneFrom(m_base.Get());
  if (header.shaderOptions.count != 0) {
    // On a conflict the material's value wins.
    const vShaderOptions::Handle options = vPassBase::_BuildShaderOptions(context, header.shaderOptions);
    m_material->SetOptions(vShaderOptions::CombineOptions(m_material->GetOptions(), options));
  }
  if (header.technique) _SetTechnique(context, context.GetString(header.technique), name, caller);

  vArray<uint32_t> used;
  const vMaterialParameterList direct = vPassSystemUtils::CopyParameterList(context, header.direct);
  vPassSystemUtils::SetMaterialParameters(*m_material, direct, used);
  m_fromSource = vPassSystemUtils::CopyParameterList(context, header.fromSource);
  const vMaterialParameterList* const lists[] = {&direct, &m_fromSource};
  vPassSystemUtils::TellUnreadParameters(context, *m_material, lists,
                                         ZUN::Format("%s, material %s", caller, name).c_str());
  uint32_t input = 0;
  for (const uint32_t id : context.GetNameIds(header.inputs)) {
    (void)m_material->SetInput(input++, id);  // one too many has been logged
    used.Append(id);
  }
  for (const uint32_t id : used) resources.AddResource(id);
}

void vPassMaterial::_SetTechnique(const vPassCreationContext& context, const char* technique, const char* materialName,
                                  const char* caller) {
  m_material->SetTechnique(technique);
  const vEffect* effect = m_material->GetEffect();
  if (!effect || effect->GetTechniqueIndex(technique) != vEffect::kInvalidIndex) return;
  const char* variant = effect->FindTechniqueIgnoringCase(technique);
  context.Tell(
      "%s : \"InstanceTechnique\" %s names no technique of the material %s (effect %s)%s%s%s; the pass draws "
      "nothing with it",
      caller, technique, materialName, effect->GetDesc().name.GetString(),
      variant ? " (names are case-sensitive: \"" : "", variant ? variant : "", variant ? "\")" : "");
}

vMaterial* vPassMaterial::Get() const { return m_material.Get(); }

void vPassMaterial::UpdateFromSource(const vPushContext& frame) const {
  if (m_material && frame.options)
    vPassSystemUtils::UpdateMaterialParameters(*m_material, m_fromSource, *frame.options);
}

void vPassMaterial::Prepare(vExecuteContext& context, vColorMode::Type colorMode) const {
  const vPushContext& frame = *context.pushContext;
  if (!m_material || !frame.passSystemRuntime) return;
  UpdateFromSource(frame);
  if (vRuntimeMaterial* record = vPassBase::_AppendRuntimeMaterial(context))
    m_material->Prepare({}, context.resources, frame.passSystemRuntime->GetPassSlots(), *record, colorMode);
}

const vRuntimeMaterial* vPassMaterial::GetPrepared(const vExecuteContext& context) {
  if (context.runtimeMaterials.IsEmpty() || !context.runtimeMaterials.Last().shader) return nullptr;
  return &context.runtimeMaterials.Last();
}
