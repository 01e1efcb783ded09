/*
 * Turns the state objects that a draw names into one complete fixed-function state, and creates
 * and deletes those objects. For each kind, Resolve merges the two candidates and lays the
 * override on top, then Intern normalizes the whole and searches for an equal one. Normalizing has
 * to come before the search, or states that differ only in masks or unused records would become
 * separate objects. The states are kept in a deque that grows only at its end, which leaves
 * references handed out earlier valid.
 */
#include "graphics/vulkan/resources/RenderStates.h"

#include <algorithm>
#include <cmath>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

using vRasterizerStructs_Override::MaskResolveMode;
using vRasterizerStructs_Override::ValueResolveMode;

// A nonzero mask on any render target counts, even on one past `renderTargetCount`.
bool ProtectsFields(const vBlendState::Desc& desc) {
  return desc.protectedMask != 0 || std::ranges::any_of(desc.renderTargets, &vBlendState::RenderTarget::protectedMask);
}

bool ProtectsFields(const vDepthStencilState::Desc& desc) {
  return (desc.protectedMask | desc.frontFace.protectedMask | desc.backFace.protectedMask) != 0;
}

bool ProtectsFields(const vRasterizerState::Desc& desc) { return desc.protectedMask != 0; }

// Handle 0 is the winner and handle 1 the next in priority. With only one of them live, that one
// is the base; with neither, the default is. With both live and no protected fields, the winner
// stands alone and the next one is ignored.
template <class Tag, class Desc>
Desc Merge(const HandlePool<Tag, Desc>& pool, const std::array<handletd<Tag>, 2>& handles, const Desc* override) {
  const Desc* winner = pool.Find(handles[0]);
  const Desc* next = pool.Find(handles[1]);
  Desc desc = winner ? *winner : next ? *next : Desc::Default();
  if (winner && next && ProtectsFields(*winner)) {
    // The next state is the base here, and the winner goes over it twice: first in Defined mode
    // with the base's masks kept, then in Protected mode with the masks merged.
    desc = Resolve(*next, *winner, ValueResolveMode::Defined, MaskResolveMode::Base);
    desc = Resolve(desc, *winner, ValueResolveMode::Protected, MaskResolveMode::Merge);
  } else if (winner && next && ProtectsFields(*next)) {  // such as an effect's, under a pass's state
    desc = Resolve(*winner, *next, ValueResolveMode::Protected, MaskResolveMode::Merge);
  }
  // The override comes last, so it also applies to a draw that names no live state and got the
  // defaults.
  return override ? Resolve(desc, *override, ValueResolveMode::Defined, MaskResolveMode::Merge) : desc;
}

// A value past `last` becomes the enumerator of value zero, not the nearest valid one.
template <class Enum>
void KeepUpTo(Enum& value, Enum last) {
  if (value > last) value = Enum{};
}

// The masks only steer merging. Left in place, they would make states with the same effect compare
// unequal.
template <class Record>
void DropMasks(Record& record) {
  record.definedMask = record.protectedMask = 0;
}

void Normalize(vBlendState::Desc& desc) {
  const bool firstServesAll = !desc.separateBlend && desc.renderTargetCount == 1;
  for (uint32_t i = 0; i < desc.renderTargets.size(); ++i) {
    vBlendState::RenderTarget& target = desc.renderTargets[i];
    // With a count of 1 and no separate blending, target 0 is copied to all the others; with a
    // count of 3, targets 3 and up get the default. Target 0 is normalized first, so the copies
    // start from its final values.
    if (i >= desc.renderTargetCount) target = firstServesAll ? desc.renderTargets[0] : target.Default();
    target.colorWriteMask &= vBlendState::WriteAll;
    for (auto* factor :
         {&target.colorSrcFactor, &target.colorDstFactor, &target.alphaSrcFactor, &target.alphaDstFactor}) {
      KeepUpTo(*factor, vBlendState::Factor::OneMinusSrc1Alpha);
    }
    KeepUpTo(target.colorOp, vBlendState::Op::Max);
    KeepUpTo(target.alphaOp, vBlendState::Op::Max);
    KeepUpTo(target.logicOp, vBlendState::LogicOp::OrInverted);
    DropMasks(target);
  }
  // Every record is now filled in, so these two take fixed values. Otherwise two descriptions that
  // lead to the same records would still differ.
  desc.separateBlend = true;
  desc.renderTargetCount = vBlendState::kMaxRenderTargets;
  DropMasks(desc);
}

void Normalize(vDepthStencilState::Desc& desc) {
  KeepUpTo(desc.depthFunc, vCompareFunc::Always);
  for (vDepthStencilState::Face* face : {&desc.frontFace, &desc.backFace}) {
    for (auto* op : {&face->stencilFailOp, &face->depthFailOp, &face->passOp}) {
      KeepUpTo(*op, vDepthStencilState::StencilOp::Decrement);
    }
    KeepUpTo(face->func, vCompareFunc::Always);
    DropMasks(*face);
  }
  DropMasks(desc);
}

void Normalize(vRasterizerState::Desc& desc) {
  if (desc.cullMode > vRasterizerState::CullMode::Back) desc.cullMode = vRasterizerState::CullMode::None;
  for (float* value : {&desc.depthBias, &desc.depthBiasClamp, &desc.depthSlopeFactor, &desc.lineWidth}) {
    // A NaN is unequal even to itself, so a state that held one would never be found again and
    // Intern would add an entry at each call.
    if (!std::isfinite(*value)) *value = 0;
  }
  // Follows the loop above, so that a width that was not finite, now 0, becomes 1 as well.
  if (desc.lineWidth <= 0) desc.lineWidth = 1;
  DropMasks(desc);
}

template <class Tag, class Desc>
void CreateState(HandlePool<Tag, Desc> Backend::*pool, const Desc& desc, handletd<Tag>* out) {
  // A description equal to a value-initialized one is taken as unset, and the defaults are stored
  // in its place.
  CreateObject(out, [&](Backend& backend) { return (backend.*pool).Add(desc == Desc{} ? Desc::Default() : desc); });
}

}  // namespace

const RenderStates& RenderStatesCache::Resolve(const Backend& backend, const StateSelection& selection) {
  const vStatesOverride::Desc* override = backend.statesOverrides.Find(selection.override);
  RenderStates states = {
      .blend = Merge(backend.blendStates, selection.blend, override ? &override->blend : nullptr),
      .depthStencil =
          Merge(backend.depthStencilStates, selection.depthStencil, override ? &override->depthStencil : nullptr),
      .rasterizer = Merge(backend.rasterizerStates, selection.rasterizer, override ? &override->rasterizer : nullptr),
      .blendConstants = {1, 1, 1, 1}};
  const auto& color = selection.blendColor;
  // All zeros count as unset and leave the constants at 1, while {0, 0, 0, 1} is used as given.
  // One component that is not finite discards the whole colour, since a NaN would also defeat the
  // search in Intern.
  if (color != std::array<float, 4>{} && std::ranges::all_of(color, [](float value) { return std::isfinite(value); })) {
    states.blendConstants = color;
  }
  return Intern(states);
}

const RenderStates& RenderStatesCache::Intern(RenderStates states) {
  Normalize(states.blend);
  Normalize(states.depthStencil);
  Normalize(states.rasterizer);
  // The search is linear, so its cost grows with the number of distinct states met so far.
  const auto found = std::ranges::find(m_states, states);
  return found != m_states.end() ? *found : m_states.emplace_back(states);
}

}  // namespace gfx

using namespace gfx;

void vGraphicsCore::CreateBlendState(vxResourceBatch*, const vBlendState::Desc& desc, handletd<vBlendState>* out) {
  CreateState(&Backend::blendStates, desc, out);
}

void vGraphicsCore::DeleteBlendState(vxResourceBatch*, handletd<vBlendState> state) {
  DeleteObject(&Backend::blendStates, state);
}

void vGraphicsCore::CreateDepthStencilState(vxResourceBatch*, const vDepthStencilState::Desc& desc,
                                            handletd<vDepthStencilState>* out) {
  CreateState(&Backend::depthStencilStates, desc, out);
}

void vGraphicsCore::DeleteDepthStencilState(vxResourceBatch*, handletd<vDepthStencilState> state) {
  DeleteObject(&Backend::depthStencilStates, state);
}

void vGraphicsCore::CreateRasterizerState(vxResourceBatch*, const vRasterizerState::Desc& desc,
                                          handletd<vRasterizerState>* out) {
  CreateState(&Backend::rasterizerStates, desc, out);
}

void vGraphicsCore::DeleteRasterizerState(vxResourceBatch*, handletd<vRasterizerState> state) {
  DeleteObject(&Backend::rasterizerStates, state);
}

void vGraphicsCore::CreateStatesOverride(vxResourceBatch*, const vStatesOverride::Desc& desc,
                                         handletd<vStatesOverride>* out) {
  // Stored as given, without the switch to defaults that CreateState makes, because an override is
  // laid over other states and does not stand alone.
  CreateObject(out, [&](Backend& backend) { return backend.statesOverrides.Add(desc); });
}

void vGraphicsCore::DeleteStatesOverride(vxResourceBatch*, handletd<vStatesOverride> override) {
  DeleteObject(&Backend::statesOverrides, override);
}
