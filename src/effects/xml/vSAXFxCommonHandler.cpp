/*
 * Reads an effect document into m_state.desc by running the table rule of each element at its
 * start and its end. At the end of each technique, the techniques without passes are filled from
 * those that their names refer to, and the state groups that their passes then ask for are added.
 * The name index, the waiting references and the names of the added groups live from one end to
 * the next, so that each end handles only what changed. When the outermost element ends without
 * errors, the state names and sampler assignments that lead nowhere are logged.
 */
#include "effects/xml/vSAXFxCommonHandler.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "effects/FindByName.h"
#include "effects/ResolveStateDesc.h"
#include "effects/client/ClientNames.h"
#include "effects/xml/ElementRule.h"
#include "effects/xml/vSAXFxValueBuffer.h"
#include "kernel/vFormat.h"
#include "kernel/vNearName.h"

namespace {

using Hook = ElementRule::Hook;

/// Of the textures, images, buffers and acceleration structures of one effect together. The effects we know of declare
/// tens; each declared one is declared again in every stage of every program, so that 60,000 of them took seconds and
/// hundreds of megabytes to compile.
constexpr uint32_t kMaxResources = 1024;

// The five kinds share one limit, so the start of an element compares this sum before and after
// its rule has run.
uint32_t CountResources(const vEffectDesc& desc) {
  return desc.textures.Count() + desc.images.Count() + desc.buffers.Count() + desc.unorderedBuffers.Count() +
         desc.accelerationStructures.Count();
}

/// -1 when the element has no such attribute.
long ReadIntAttribute(ZEKSAXAttributes attributes, std::string_view name) {
  const ZEKSAXAttribute* const attribute = FindByName(attributes, name);
  // strtol gives 0 for text that does not begin with a number, so protected="true" does not count
  // as 1.
  return attribute ? std::strtol(attribute->value.c_str(), nullptr, 10) : -1;
}

// "Solid" overridden by "Wire" becomes "Solid.Wire". An empty overriding name keeps what is there,
// and an empty first name gets no leading dot.
void OverrideStateName(ZUN::vString& name, const ZUN::vString& overriding) {
  if (overriding.IsEmpty()) return;
  if (!name.IsEmpty()) name += ".";
  name += overriding;
}

// Passes are matched by name. Of a pass that both have, only the three state names are taken over;
// its shaders and other members stay those of `technique`. A pass that `technique` lacks is copied
// whole, so the first technique laid over an empty reference is copied entirely.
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

/// The empty name gets a group too: an all-zero one. `added` receives the names of the groups added.
template <class State>
void AddMissingGroups(vArray<vEffectStateGroup<State>>& groups, const std::set<ZUN::vString>& names,
                      std::set<ZUN::vString>& added) {
  for (const ZUN::vString& name : names) {
    // A group that exists already is left alone and not put into `added`, because
    // _TellUnknownState takes the names in there for groups that the document did not declare.
    if (FindByName(groups, name)) continue;
    groups.Append(ResolveStateDesc(name, groups));
    added.insert(name);
  }
}

}  // namespace

// The base class owns the buffer, which sends bad values to the effect channel.
vSAXFxCommonHandler::vSAXFxCommonHandler() : vSAXDefaultHandler(std::make_unique<vSAXFxValueBuffer>()) {}

const char* vSAXFxCommonHandler::GetNamespace() const { return kEffectNamespace; }

vStatus vSAXFxCommonHandler::_OnStartElement(std::string_view name, std::string_view enclosing,
                                             ZEKSAXAttributes attributes) {
  const ElementRule* const rule = FindElementRule(name);
  if (!rule) return kStatusFail;
  // Taken before the rule runs, since the rule's start function is what may append a resource.
  const uint32_t resources = CountResources(m_state.desc);
  if (rule->start && !rule->start({m_state, _GetValue(), enclosing, ReadIntAttribute(attributes, "protected") == 1})) {
    return kStatusFail;
  }
  // With 1023 resources before, the element that adds the 1024th is accepted; with 1024 before,
  // the one that adds another stops the reading. Elements that add no resource still pass at the
  // limit.
  if (CountResources(m_state.desc) > resources && resources == kMaxResources) {
    _Stop(
        ZUN::Format("this %.*s is past the %u textures, images, buffers and acceleration structures that an effect "
                    "may declare",
                    static_cast<int>(name.size()), name.data(), kMaxResources));
    return kStatusFail;
  }
  // This follows the rule's start function, because it works on the pass that is current after it.
  if (rule->hook == Hook::Pass || rule->hook == Hook::RayTracingPass) {
    const bool isRayTracing = rule->hook == Hook::RayTracingPass;
    _InitPass(*m_state.currentPass, isRayTracing);
    // Set after _InitPass, so that the element decides the kind of the pass whatever an override
    // writes there.
    m_state.currentPass->isRayTracing = isRayTracing;
  }
  return kStatusOk;
}

vStatus vSAXFxCommonHandler::_OnEndElement(std::string_view name, std::string_view enclosing) {
  const ElementRule* const rule = FindElementRule(name);
  if (!rule) return kStatusFail;

  bool isValid = true;
  // The hooks run ahead of the rule's end function, while the technique, pass or texture is still
  // the open one.
  switch (rule->hook) {
    case Hook::None: break;
    case Hook::Technique: _ResolveTechnique(); break;
    case Hook::Pass:
    case Hook::RayTracingPass:
      isValid = _ValidatePass(*m_state.currentPass);
      // A refused pass is not marked, so its stages do not count as used.
      if (isValid) _UpdateStageUsage(*m_state.currentPass);
      break;
    case Hook::Texture:
      // Within a SAMPLER_ASSIGNMENT the element names a texture instead of declaring one.
      if (enclosing != "SAMPLER_ASSIGNMENT") _OnSamplerDeclared();
      break;
  }
  // The end function runs even when the pass was refused, and either refusal makes the element
  // fail.
  const bool isAccepted = !rule->end || rule->end({m_state, _GetValue(), enclosing, false, name});
  // The exchange empties the list, so that a warning is logged once and not again at the next end.
  for (const std::string& warning : std::exchange(m_state.warnings, {})) Log(warning, LogType::Warning);
  // No enclosing element means that the document itself ends. A name may be used ahead of its
  // declaration, so it can be judged only here, and after an error the description may lack
  // declarations that the file does have.
  if (enclosing.empty() && GetErrorCount() == 0) {
    _TellUnknownStates();
    _TellUnknownAssignments();
  }
  return ToStatus(isValid && isAccepted);
}

void vSAXFxCommonHandler::_InitPass(vEffectPass& pass, bool) { pass.logzActivation = false; }

bool vSAXFxCommonHandler::_ValidatePass(const vEffectPass&) { return true; }

void vSAXFxCommonHandler::_UpdateStageUsage(vEffectPass& pass) {
  constexpr uint32_t kIntersection = vShader::Index(vShader::Stage::Intersection);
  vArray<ZUN::vString>& intersection = pass.stageShaders[kIntersection];
  if (!intersection.IsEmpty()) {
    Log(_InOpenPass(
            client_names::FillIn("%s '%s' is not compiled: rays hit only triangles, which run no intersection shader",
                                 {vShader::ShaderNames[kIntersection], client_names::Quote(intersection[0])})),
        LogType::Warning);
    // Cleared before the loop below, which would otherwise mark the stage as used.
    intersection.Clear();
  }
  // The loop only sets flags; one that is already set stays set even if its stage has no shader.
  for (uint32_t stage = 0; stage < vEffectPass::kStageCount; ++stage) {
    if (!pass.stageShaders[stage].IsEmpty()) pass.stageUsed[stage] = true;
  }
}

std::string vSAXFxCommonHandler::_InOpenPass(const std::string& message) const {
  // Either may be null, and its name is then left empty in the message.
  const vEffectTechnique* const technique = m_state.currentTechnique;
  const vEffectPass* const pass = m_state.currentPass;
  return ZUN::Format("technique %s, pass %s: ", technique ? technique->name.GetString() : "",
                     pass ? pass->name.GetString() : "") +
         message;
}

// Goes on from where the last call stopped, so each technique is looked at once. The indices
// returned are in ascending order, which the binary search in _ResolveTechnique needs.
std::vector<uint32_t> vSAXFxCommonHandler::_IndexNewTechniques() {
  EffectReadState::Techniques& known = m_state.techniques;
  std::vector<uint32_t> references;
  for (; known.indexed < m_state.desc.techniques.Count(); ++known.indexed) {
    const vEffectTechnique& technique = m_state.desc.techniques[known.indexed];
    const std::string name(technique.name.View());
    // The first technique of a name keeps it. If techniques 0 and 3 are both called "A", the name
    // leads to 0, and 3 does not report it as changed.
    if (known.firstOfName.try_emplace(name, known.indexed).second) known.changed.push_back(name);
    if (technique.passes.IsEmpty()) references.push_back(known.indexed);
  }
  return references;
}

// A reference without passes takes what the techniques that it names have when it ends, and again whenever one of
// those names gains its first technique or that technique gains its passes, until it has passes itself. That is what
// trying every reference again at each end gives, at a cost that grows with the changes rather than the references.
void vSAXFxCommonHandler::_ResolveTechnique() {
  EffectReadState::Techniques& known = m_state.techniques;
  // The names that changed at the last end, kept for this one: a reference ahead of a change in that end's order
  // sees it only now. Those that change at this end are kept for the next.
  const std::vector<std::string> carried = std::exchange(known.changed, {});
  // Must come after the exchange, so that known.changed now holds only the names first seen at
  // this end.
  const std::vector<uint32_t> added = _IndexNewTechniques();
  // An ordered set, so that references are resolved in the order of their declaration and an index
  // woken twice is tried once.
  std::set<uint32_t> candidates(added.begin(), added.end());
  // UINT32_MAX wakes every reference that waits for the name. Any other value wakes only those
  // declared after it: when technique 2 gains passes, 5 is tried in this round, while 1 waits for
  // the next end, where the name is among `carried`.
  const auto wake = [&](const std::string& name, uint32_t after) {
    if (const auto waiting = known.waiting.find(name); waiting != known.waiting.end()) {
      for (const uint32_t index : waiting->second)
        if (index > after || after == UINT32_MAX) candidates.insert(index);
    }
  };
  for (const std::string& name : carried) wake(name, UINT32_MAX);
  for (const std::string& name : known.changed) wake(name, UINT32_MAX);

  std::set<ZUN::vString> rasterizerNames;
  std::set<ZUN::vString> depthStencilNames;
  std::set<ZUN::vString> blendNames;
  // A wake inside the loop adds only indices above the current one, so the loop moves upwards and
  // comes to an end even if references name each other.
  while (!candidates.empty()) {
    const uint32_t index = *candidates.begin();
    candidates.erase(candidates.begin());
    vEffectTechnique& technique = m_state.desc.techniques[index];
    // The lists in known.waiting are never pruned, so a reference that has its passes can be woken
    // again. Laying "A.B" a second time would turn a state name "Solid.Wire" into
    // "Solid.Wire.Solid.Wire".
    if (!technique.passes.IsEmpty()) continue;
    // Only the first attempt logs unknown names and enters the reference in the waiting lists;
    // later attempts would repeat both.
    const bool isNew = std::ranges::binary_search(added, index);
    _ResolveReference(technique, isNew);
    const std::string_view name = technique.name;
    if (technique.passes.IsEmpty()) {
      // Cuts the name at its dots. For "A.B", start goes 0, 2, 4 and gives "A" and "B"; without a
      // further dot, substr takes the rest. As start may equal the size, "A." also gives an empty
      // last part, just as in _ResolveReference.
      for (size_t start = 0; isNew && !name.empty() && start <= name.size();) {
        const std::string_view part = name.substr(start, name.find('.', start) - start);
        start += part.size() + 1;
        known.waiting[std::string(part)].push_back(index);
      }
      continue;
    }
    // Others read only the first technique of a name, so passes gained by a later namesake wake
    // nobody.
    if (known.firstOfName[std::string(name)] == index) {
      known.changed.emplace_back(name);
      wake(known.changed.back(), index);
    }
    for (const vEffectPass& pass : technique.passes) {
      rasterizerNames.insert(pass.rasterizerState);
      depthStencilNames.insert(pass.depthStencilState);
      blendNames.insert(pass.blendState);
    }
  }
  // Groups are added after the loop, when the combined names are final; the sets hold a name
  // shared by many passes only once.
  AddMissingGroups(m_state.desc.rasterizerStates, rasterizerNames, m_resolvedRasterizerNames);
  AddMissingGroups(m_state.desc.depthStencilStates, depthStencilNames, m_resolvedDepthStencilNames);
  AddMissingGroups(m_state.desc.blendStates, blendNames, m_resolvedBlendNames);
}

void vSAXFxCommonHandler::_TellUnknownStates() {
  for (const vEffectTechnique& technique : m_state.desc.techniques) {
    for (const vEffectPass& pass : technique.passes) {
      const std::string where = ZUN::Format("technique %s, pass %s", technique.name.GetString(), pass.name.GetString());
      _TellUnknownState(m_state.desc.rasterizerStates, m_resolvedRasterizerNames, pass.rasterizerState,
                        "RASTERIZER_STATE", "RAST_STATE_GROUP", where);
      _TellUnknownState(m_state.desc.depthStencilStates, m_resolvedDepthStencilNames, pass.depthStencilState,
                        "DEPTH_STENCIL_STATE", "DST_STATE_GROUP", where);
      _TellUnknownState(m_state.desc.blendStates, m_resolvedBlendNames, pass.blendState, "BLEND_STATE",
                        "BLEND_STATE_GROUP", where);
    }
  }
}

void vSAXFxCommonHandler::_TellUnknownAssignments() {
  // The views point into the names of the description, which stays unchanged while they are in
  // use.
  std::vector<std::string_view> textures;
  for (const vEffectTextureDesc& texture : m_state.desc.textures) textures.push_back(texture.name.View());
  std::vector<std::string_view> states;
  for (const vEffectSamplerDesc& sampler : m_state.desc.samplers) states.push_back(sampler.name.View());
  for (const vEffectTechnique& technique : m_state.desc.techniques) {
    for (const vEffectPass& pass : technique.passes) {
      for (const auto& [texture, state] : pass.textureSamplers) {
        std::string fault;
        // The texture is checked first, so an assignment with both names unknown is logged for its
        // texture alone.
        if (std::ranges::count(textures, texture) == 0) {
          fault = ZUN::Format("names the SAMPLER %s, which the effect does not declare%s", texture.c_str(),
                              ZUN::DescribeNearName(texture, textures).c_str());
        } else if (std::ranges::count(states, state) == 0) {
          fault = ZUN::Format("of %s names the SAMPLER_STATE %s, which the effect does not declare%s", texture.c_str(),
                              state.c_str(), ZUN::DescribeNearName(state, states).c_str());
        }
        if (fault.empty()) continue;
        Log(ZUN::Format("technique %s, pass %s: SAMPLER_ASSIGNMENT %s; no program of the pass is built, and the "
                        "error effect draws in its place",
                        technique.name.GetString(), pass.name.GetString(), fault.c_str()),
            LogType::Warning, false);
      }
    }
  }
}

// A pass finds its group by its exact name; a technique that refers to others makes groups of the names it combines.
template <class State>
void vSAXFxCommonHandler::_TellUnknownState(const vArray<vEffectStateGroup<State>>& groups,
                                            const ResolvedNames& resolved, const ZUN::vString& name,
                                            const char* element, const char* groupElement, const std::string& where) {
  if (name.IsEmpty()) return;
  vArray<vEffectStateGroup<State>> declared;
  // Groups made by technique resolution are left out. Otherwise they would count as declared, and
  // an unknown name could be explained or suggested by the very group that was made for it.
  for (const vEffectStateGroup<State>& group : groups) {
    if (!resolved.contains(group.name)) declared.Append(group);
  }
  const vEffectStateGroup<State>* const found = FindByName(groups, name.View());
  // The document declares this group itself, so there are no parts to check, even if the name
  // contains dots.
  if (found && !resolved.contains(name)) return;
  const std::vector<std::string_view> unknown =
      found ? FindUnknownStateParts(name.View(), declared) : std::vector<std::string_view>();
  // An undotted unknown name can have a group too, made by technique resolution. For "Foo" the one
  // unknown part is as long as the name, so the whole name is reported; for "Solid.Foo" it has 3
  // of 9 characters, and only that part is reported below.
  if (!found || (unknown.size() == 1 && unknown[0].size() == name.Length())) {
    std::vector<std::string_view> names;
    for (const vEffectStateGroup<State>& group : declared) names.push_back(group.name.View());
    Log(ZUN::Format("%s: %s %s names no %s%s; the pass keeps the default state", where.c_str(), element,
                    name.GetString(), groupElement, ZUN::DescribeNearName(name.View(), names).c_str()),
        LogType::Warning, false);
    return;
  }
  for (const std::string_view part : unknown) {
    Log(ZUN::Format("%s: %s %s has the part \"%.*s\", which names no %s; that part is left out", where.c_str(), element,
                    name.GetString(), static_cast<int>(part.size()), part.data(), groupElement),
        LogType::Warning, false);
  }
}

void vSAXFxCommonHandler::_ResolveReference(vEffectTechnique& reference, bool tellsUnknown) {
  const std::string_view name = reference.name;
  if (name.empty()) {
    if (tellsUnknown) Log("Empty reference name for a technique is not valid. Declaration ignored.", LogType::Warning);
    return;
  }
  const EffectReadState::Techniques& known = m_state.techniques;
  // Parts are laid from left to right, so that the state names of later parts come after those of
  // earlier ones.
  for (size_t start = 0; start <= name.size();) {
    const std::string_view part = name.substr(start, name.find('.', start) - start);
    start += part.size() + 1;
    if (const auto first = known.firstOfName.find(std::string(part)); first != known.firstOfName.end()) {
      // A technique without passes that is the first of its own name finds itself here, and lays
      // nothing over itself.
      LayOver(reference, m_state.desc.techniques[first->second]);
    } else if (tellsUnknown) {
      Log('"' + std::string(part) + "\": unknown reference name for a technique. No overriding will occur.",
          LogType::Warning);
    }
  }
}
