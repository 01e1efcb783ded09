#include "effects/xml/vSAXFxCommonHandler.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "effects/FindByName.h"
#include "effects/ResolveStateDesc.h"
#include "effects/xml/ElementRule.h"
#include "effects/xml/vSAXFxValueBuffer.h"

namespace {

using Hook = ElementRule::Hook;

/// -1 when the element has no such attribute.
long ReadIntAttribute(ZEKSAXAttributes attributes, std::string_view name) {
  const ZEKSAXAttribute* const attribute = FindByName(attributes, name);
  return attribute ? std::strtol(attribute->value.c_str(), nullptr, 10) : -1;
}

void OverrideStateName(ZUN::vString& name, const ZUN::vString& overriding) {
  if (overriding.IsEmpty()) return;
  if (!name.IsEmpty()) name += ".";
  name += overriding;
}

void LayOver(vEffectTechnique& technique, const vEffectTechnique& overriding) {
  for (const vEffectPass& source : overriding.passes) {
    if (vEffectPass* pass = FindByName(technique.passes, source.name)) {
      OverrideStateName(pass->rasterizerState, source.rasterizerState);
      OverrideStateName(pass->blendState, source.blendState);
      OverrideStateName(pass->depthStencilState, source.depthStencilState);
    } else {
      technique.passes.Append(source);
    }
  }
}

/// The empty name gets a group too: an all-zero one.
template <class State>
void AddMissingGroups(vArray<vEffectStateGroup<State>>& groups, const std::set<ZUN::vString>& names) {
  for (const ZUN::vString& name : names) {
    if (!FindByName(groups, name)) groups.Append(ResolveStateDesc(name, groups));
  }
}

}  // namespace

vSAXFxCommonHandler::vSAXFxCommonHandler() : vSAXDefaultHandler(std::make_unique<vSAXFxValueBuffer>()) {}

const char* vSAXFxCommonHandler::GetNamespace() const { return kEffectNamespace; }

vStatus vSAXFxCommonHandler::_OnStartElement(std::string_view name, std::string_view enclosing,
                                             ZEKSAXAttributes attributes) {
  const ElementRule* const rule = FindElementRule(name);
  if (!rule) return kStatusFail;
  if (rule->start && !rule->start({m_state, _GetValue(), enclosing, ReadIntAttribute(attributes, "protected") == 1})) {
    return kStatusFail;
  }
  if (rule->hook == Hook::Pass || rule->hook == Hook::RayTracingPass) {
    const bool isRayTracing = rule->hook == Hook::RayTracingPass;
    _InitPass(*m_state.currentPass, isRayTracing);
    m_state.currentPass->isRayTracing = isRayTracing;
  }
  return kStatusOk;
}

vStatus vSAXFxCommonHandler::_OnEndElement(std::string_view name, std::string_view enclosing) {
  const ElementRule* const rule = FindElementRule(name);
  if (!rule) return kStatusFail;

  bool isValid = true;
  switch (rule->hook) {
    case Hook::None: break;
    case Hook::Technique: _ResolveTechnique(); break;
    case Hook::Pass:
    case Hook::RayTracingPass:
      isValid = _ValidatePass(*m_state.currentPass);
      if (isValid) _UpdateStageUsage(*m_state.currentPass);
      break;
    case Hook::Texture:
      if (enclosing != "SAMPLER_ASSIGNMENT") _OnSamplerDeclared();
      break;
  }
  const bool isAccepted = !rule->end || rule->end({m_state, _GetValue(), enclosing});
  return ToStatus(isValid && isAccepted);
}

void vSAXFxCommonHandler::_InitPass(vEffectPass& pass, bool) { pass.logzActivation = false; }

bool vSAXFxCommonHandler::_ValidatePass(const vEffectPass&) { return true; }

void vSAXFxCommonHandler::_UpdateStageUsage(vEffectPass& pass) {
  for (uint32_t stage = 0; stage < vEffectPass::kStageCount; ++stage) {
    if (!pass.stageShaders[stage].IsEmpty()) pass.stageUsed[stage] = true;
  }
}

void vSAXFxCommonHandler::_ResolveTechnique() {
  std::set<ZUN::vString> rasterizerNames;
  std::set<ZUN::vString> depthStencilNames;
  std::set<ZUN::vString> blendNames;
  for (vEffectTechnique& technique : m_state.desc.techniques) {
    if (!technique.passes.IsEmpty()) continue;
    _ResolveReference(technique);
    for (const vEffectPass& pass : technique.passes) {
      rasterizerNames.insert(pass.rasterizerState);
      depthStencilNames.insert(pass.depthStencilState);
      blendNames.insert(pass.blendState);
    }
  }
  AddMissingGroups(m_state.desc.rasterizerStates, rasterizerNames);
  AddMissingGroups(m_state.desc.depthStencilStates, depthStencilNames);
  AddMissingGroups(m_state.desc.blendStates, blendNames);
}

void vSAXFxCommonHandler::_ResolveReference(vEffectTechnique& reference) {
  const std::string_view name = reference.name;
  if (name.empty()) {
    Log("Empty reference name for a technique is not valid. Declaration ignored.", LogType::Warning);
    return;
  }
  for (size_t start = 0; start <= name.size();) {
    const std::string_view part = name.substr(start, name.find('.', start) - start);
    start += part.size() + 1;
    if (const vEffectTechnique* technique = FindByName(m_state.desc.techniques, part)) {
      LayOver(reference, *technique);
    } else {
      Log('"' + std::string(part) + "\": unknown reference name for a technique. No overriding will occur.",
          LogType::Warning);
    }
  }
}
