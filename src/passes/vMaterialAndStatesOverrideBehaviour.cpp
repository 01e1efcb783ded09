/*
 * Turns the states that a pass description takes from an effect, together with its line settings,
 * into one state group that the behaviour holds. Reading fills a header: whole blend,
 * depth-stencil and rasterizer descriptions are copied from a pass of the named effect, and each
 * one found raises its flag. Creation goes by these flags alone. Both readers write the same
 * rasterizer description, and the copy replaces all of it, so line settings read before the copy
 * would be lost.
 */
#include "passes/vMaterialAndStatesOverrideBehaviour.h"

#include "core/vResourceManager.h"
#include "effects/FindByName.h"
#include "effects/vEffect.h"
#include "kernel/vFormat.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "passes/vPassReadContext.h"

namespace {

using Header = vMaterialAndStatesOverrideBehaviour::Header;

constexpr char kReadStatesOverride[] = "vMaterialAndStatesOverrideBehaviour::_ReadStatesOverride";

// Leaves desc untouched when the name is not found; the result tells the caller whether to raise
// the flag.
template <class State>
bool CopyState(const vArray<vEffectStateGroup<State>>& states, const ZUN::vString& name, typename State::Desc& desc) {
  const vEffectStateGroup<State>* state = FindByName(states, name);
  if (state) desc = state->desc;
  return state != nullptr;
}

// Searches from the outside in: the technique, then the pass inside it. If either is missing, a
// message is given and the header stays as it was.
void CopyPassStates(const vEffectDesc& effect, const char* effectName, const vPassReadContext& states, Header& header) {
  ZUN::vString techniqueName;
  ZUN::vString passName;
  states.Read("Technique", techniqueName);
  states.Read("Pass", passName);

  const vEffectTechnique* technique = FindByName(effect.techniques, techniqueName);
  if (!technique) {
    states.Tell("%s : unable to find technique %s in effect %s", kReadStatesOverride, techniqueName.GetString(),
                effectName);
    return;
  }
  const vEffectPass* pass = FindByName(technique->passes, passName);
  if (!pass) {
    states.Tell("%s : unable to find pass %s in technique %s of effect %s ", kReadStatesOverride, passName.GetString(),
                techniqueName.GetString(), effectName);
    return;
  }

  // The pass holds only the names of its states; their descriptions are in lists of the effect. A
  // name that is not found is no error: if blend and rasterizer are found but depth-stencil is
  // not, two flags are raised.
  if (CopyState(effect.blendStates, pass->blendState, header.blend)) header.flags |= Header::kBlendOverride;
  if (CopyState(effect.depthStencilStates, pass->depthStencilState, header.depthStencil))
    header.flags |= Header::kDepthStencilOverride;
  if (CopyState(effect.rasterizerStates, pass->rasterizerState, header.rasterizer))
    header.flags |= Header::kRasterizerOverride;
}

}  // namespace

vStateGroup::Desc MakeStateGroupDesc(const vBlendState::Desc* blend, const vRasterizerState::Desc* rasterizer,
                                     const vDepthStencilState::Desc* depthStencil) {
  return {.blend = blend ? vBlendStateResource::CreateInstance(*blend) : nullptr,
          .rasterizer = rasterizer ? vRasterizerStateResource::CreateInstance(*rasterizer) : nullptr,
          .depthStencil = depthStencil ? vDepthStencilStateResource::CreateInstance(*depthStencil) : nullptr};
}

void vMaterialAndStatesOverrideBehaviour::_ReadStatesOverride(const vPassReadContext& context, Header& header) {
  if (!context.Has("PassStates")) return;
  // A copy, so that the nested entry and the longer place name stay local and the caller goes on
  // reading the pass's own entry.
  vPassReadContext states = context;
  states.entry = context.parser->GetValueForKey(context.entry, "PassStates");
  if (context.parser->GetType(states.entry) != ZUN::vJSONParser::Type::Object) {
    context.Tell("%s : Incorrect PassStates in pass RenderSceneGraph", kReadStatesOverride);
    return;
  }
  if (!states.where.empty()) states.where += ", \"PassStates\"";

  ZUN::vString name;
  states.Read("Effect", name);
  vResourceManager* manager = vResourceManager::GetInstance();
  // The cast gives null for a resource of another type, so that case, a failed load and a missing
  // manager end in the same message.
  const ZUN::vSmartPtr<vEffect> effect =
      manager ? dynamic_cast<vEffect*>(manager->Get("SceneEffect", name.GetString())) : nullptr;
  if (!effect) {
    states.Tell("%s : unable to load effect %s", kReadStatesOverride, name.GetString());
    return;
  }
  CopyPassStates(effect->GetDesc(), name.GetString(), states, header);
}

// A key that is given sets its bit in protectedMask along with the value, so a width or factor of
// zero still counts as given, and an absent key changes neither.
void vMaterialAndStatesOverrideBehaviour::_ReadLineModifiers(const vPassReadContext& context, Header& header) {
  using Desc = vRasterizerState::Desc;
  Desc& state = header.rasterizer;
  if (context.Read("LineWidth", state.lineWidth)) state.protectedMask |= Desc::kLineWidth;
  if (context.Read("LineStippleFactor", state.lineStippleFactor)) state.protectedMask |= Desc::kLineStippleFactor;
  if (uint32_t pattern = 0; context.Read("LineStipplePattern", pattern)) {
    // Only the low 16 bits are kept: 0x1F0F0 becomes 0xF0F0.
    state.lineStipplePattern = static_cast<uint16_t>(pattern);
    state.protectedMask |= Desc::kLineStipplePattern;
  }
  if (bool enable = false; context.Read("LineStippleEnable", enable)) {
    state.lineStipple = enable;
    state.protectedMask |= Desc::kLineStipple;
  }
}

void vMaterialAndStatesOverrideBehaviour::_CreateStatesOverride(const Header& header) {
  // Copies a flagged description into its member and points at that member, not at the header.
  // Without the flag the member keeps its value and the result is null.
  const auto take = [&]<class Desc>(uint32_t flag, const Desc& given, Desc& member) -> const Desc* {
    if (!(header.flags & flag)) return nullptr;
    member = given;
    return &member;
  };
  const auto* blend = take(Header::kBlendOverride, header.blend, m_blend);
  const auto* rasterizer = take(Header::kRasterizerOverride, header.rasterizer, m_rasterizer);
  const auto* depthStencil = take(Header::kDepthStencilOverride, header.depthStencil, m_depthStencil);
  if (blend || rasterizer || depthStencil) _SetStateGroup(MakeStateGroupDesc(blend, rasterizer, depthStencil));
}

void vMaterialAndStatesOverrideBehaviour::_SetStateGroup(const vStateGroup::Desc& desc) {
  m_stateGroup = vStateGroup::CreateInstance(desc);
  m_stateGroupId = m_stateGroup ? m_stateGroup->GetRstState() : handletd<vRstState>();
}
