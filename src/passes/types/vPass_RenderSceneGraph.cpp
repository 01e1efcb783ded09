/*
 * Sets up the drawing of a scene's renderables through one camera. Read turns the pass description
 * into a SceneGraphHeader plus a run of resource bindings in the layer's pool, and _Create copies
 * both into the pass. For a frame, _PushCullingPasses files a culling request with the view, sort
 * order and states, _Prepare fills the render pass description and records the bindings, and
 * _ExecutePass binds the framebuffer. No draw call appears here: the draws come from the display
 * list.
 */
#include "passes/types/vPass_RenderSceneGraph.h"

#include <algorithm>
#include <span>

#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassParameters.h"

namespace {

struct SceneGraphHeader : vMaterialAndStatesOverrideBehaviour::Header {
  vSortOrder::Type sortOrder = vSortOrder::Type::FrontToBack;
  vPassView::Header view;
  uint32_t cameraIndex = 0;
  // Says where the entries start in the layer's pool and how many there are. The entries
  // themselves stay in the pool until _Create fetches them with GetValues.
  vPoolList bindings;
  bool requireOcclusion = false;
  bool requireGPUPicking = false;
};

// A key that is present sets both its value and its bit in protectedMask; an absent key touches
// neither. So "SampleShadingEnable" given as false is not the same as leaving it out: the value is
// false in both cases unless it was set before, but only the first protects it.
void ReadShadingModifiers(const vPassReadContext& context, vRasterizerState::Desc& state) {
  using Desc = vRasterizerState::Desc;
  if (bool enable = false; context.Read("SampleShadingEnable", enable)) {
    state.sampleShading = enable;
    state.protectedMask |= Desc::kSampleShading;
  }
  if (bool enable = false; context.Read("VRSEnable", enable)) {
    state.variableRateShading = enable;
    state.protectedMask |= Desc::kVariableRateShading;
  }
  if (uint32_t rate = 0; context.Read("VRSShadingRate", rate)) {
    // Keeps the lowest bit alone, so the result is always 0 or 1: a rate of 2 becomes 0 and a rate
    // of 3 becomes 1.
    state.shadingRate = static_cast<vRasterizerState::ShadingRate>(rate & 1);
    state.protectedMask |= Desc::kShadingRate;
  }
}

/// False, and told, when the element is not a usable binding.
bool ReadBinding(const vPassReadContext& element, vResourceBindingEntry& binding) {
  constexpr char kRead[] = "vPass_RenderSceneGraph::Read";
  vPassReadContext quiet = element;  // one message for each fault: the one below
  // The checks run in order of type, name and slot, and the first failure ends them, so an element
  // with several faults gets a single message.
  quiet.where.clear();
  if (!quiet.ReadEnum("Type", binding.type)) {
    element.Tell("%s : Incorrect resource binding type in pass RenderSceneGraph", kRead);
  } else if (!quiet.ReadNameId("Name", binding.name)) {
    element.Tell("%s : Incorrect resource binding name in pass RenderSceneGraph", kRead);
  } else if (!quiet.Read("Slot", binding.slot) || binding.slot >= vDescriptorSet::kPassSlotBit) {  // -1, say
    // The slot must leave kPassSlotBit free, because that bit is added below as a mark. A -1 wraps
    // to a huge unsigned number and so fails the same comparison.
    element.Tell("%s : Incorrect resource binding slot in pass RenderSceneGraph", kRead);
  } else {
    // Slot 3 is stored as 3 | kPassSlotBit. TellUnknownSlots has to mask the bit off again before
    // it compares with the table of pass slots.
    binding.slot |= vDescriptorSet::kPassSlotBit;
    return true;
  }
  return false;
}

// Stores the valid entries as one unbroken run in the pool. Nothing else may append to the pool
// while the loop runs, or the start and count would no longer describe the entries.
void ReadBindings(const vPassReadContext& context, vPoolList& bindings) {
  vBlob& pool = context.layer->pool;
  // The start has to be taken before the first append, as it is the pool's current end.
  bindings = {pool.Size(), 0};
  for (const vPassReadContext& element : context.GetElements("ResourcesBinding")) {
    vResourceBindingEntry binding;
    // The count goes up only for an entry that was both valid and stored. With three elements of
    // which the second is faulty, two entries lie side by side and the count is 2.
    if (ReadBinding(element, binding) && pool.Append(&binding, sizeof binding)) ++bindings.count;
  }
}

/// A binding at a slot that no pass slot has reaches no shader.
void TellUnknownSlots(const vPassCreationContext& context, std::span<const vResourceBindingEntry> bindings) {
  // Without a runtime and a parsed resource set there are no pass slots to compare with, so
  // nothing is told rather than every binding being reported.
  if (!context.runtime || !context.areResourcesParsed) return;
  const GlobalParametersTable2& table = vPassParameters::GetTable(context.runtime->GetPassSlots());
  for (const vResourceBindingEntry& binding : bindings) {
    const uint32_t slot = binding.slot & ~vDescriptorSet::kPassSlotBit;
    const bool isKnown = std::ranges::any_of(table.slots, [&](const auto& entry) { return entry.value == slot; });
    if (isKnown) continue;
    context.Tell("%s : \"ResourcesBinding\" binds \"%s\" at slot %u, which no pass slot of %s has; no shader reads it "
                 "there",
                 "vPass_RenderSceneGraph::Create", RecallResourceName(binding.name).c_str(), slot,
                 context.runtime->GetResourceSetSource());
  }
}

/// For a host's own renderables. The display list binds the same resources from the pass description.
handletd<vRstState> RecordBindingsState(std::span<const vCommandData_Resource> bindings) {
  handletd<vDescriptorSet> set;
  vCommandData_Resource::CreateDescriptorSet(nullptr, bindings, &set);
  static vStateRecorder s_recorder;  // keeps its storage from frame to frame
  // The recorder is shared by all calls, so what the last one recorded must be dropped first, or
  // it would end up in this state too. For the same reason calls must not overlap.
  s_recorder.Empty();
  s_recorder.SetDescriptorSet(vDescriptorSet::EBindPoint::PassResources, set);

  handletd<vRstState> state;
  // The state is made for one frame, which is why _Prepare asks for a new one each time instead of
  // keeping it in the pass.
  vCmdGroupManager::CreateStateCommand(s_recorder, state, vCmdGroupManager::kFrameLifetime);
  vGraphicsCore::DeleteDescriptorSet(nullptr, set);  // it serves until the frame is committed
  return state;
}

}  // namespace

void vPass_RenderSceneGraph::Register() { vPassFactory::Register<vPass_RenderSceneGraph>("RenderSceneGraph"); }

void vPass_RenderSceneGraph::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<SceneGraphHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  _ReadFramebuffer(context, *header);
  vPassView::Read(context, header->view);
  (void)_ReadSortOrder(context, "Sort", header->sortOrder);
  context.Read("CameraIndex", header->cameraIndex);
  context.Read("RequireOcclusion", header->requireOcclusion);
  context.Read("RequireGPUPicking", header->requireGPUPicking);
  _ReadStatesOverride(context, *header);
  _ReadLineModifiers(context, *header);
  // Works on the rasterizer description after the states override has been read, and adds its bits
  // with |=, so protection that is already set stays.
  ReadShadingModifiers(context, header->rasterizer);
  ReadBindings(context, header->bindings);
}

void vPass_RenderSceneGraph::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<SceneGraphHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  _CreateFramebuffer(context, *header);
  _CreateStatesOverride(*header);
  m_view.Create(context, header->view);
  m_sortOrder = header->sortOrder;
  m_cameraIndex = header->cameraIndex;
  // Must come before the next two lines, which work on the member and not on the header.
  m_bindings = context.GetValues<vResourceBindingEntry>(header->bindings);
  TellUnknownSlots(context, m_bindings);
  // Each bound resource is declared as read by the pass, including one whose slot was just
  // reported as unknown.
  for (const vResourceBindingEntry& binding : m_bindings) m_resources.AddReadResource(binding.name);
  // The two requirements are gathered as flags here and reach the render pass description in
  // _Prepare.
  if (header->requireOcclusion) m_passFlags |= vRenderPassDesc::kRequireOcclusion;
  if (header->requireGPUPicking) m_passFlags |= vRenderPassDesc::kRequireGPUPicking;
}

// Does nothing when no culling pass can be had for the camera index.
void vPass_RenderSceneGraph::_PushCullingPasses(vPushContext& context) const {
  vCullingPass* view = _AddCullingPass(context, m_cameraIndex);
  if (!view) return;
  m_view.FillCullingPass(*view);
  view->sortOrder = m_sortOrder;
  view->blend = m_blend;
  view->rasterizer = m_rasterizer;
  view->depthStencil = m_depthStencil;
  view->colorMode = GetColorMode();
  // Comes last because it is given the view, which by now carries its filters, sort order and
  // states.
  _AddLightCullingPass(context, *view);
}

void vPass_RenderSceneGraph::_Prepare(vExecuteContext& context) const {
  m_view.FillPassDesc(context);
  vRenderPassDesc& desc = *context.passDesc;
  desc.colorMode = GetColorMode();
  desc.stateGroup = m_stateGroupId;
  // Added with |= so that flags already in the description are kept.
  desc.flags |= m_passFlags;
  vPassSystemUtils::_RecordBindings(m_bindings, context.resources, desc.bindings);
  // Runs after _RecordBindings, which fills desc.bindings. With no bindings, no descriptor set is
  // made and bindingsState is left as it was.
  if (!desc.bindings.empty()) context.bindingsState = RecordBindingsState(desc.bindings);
}

void vPass_RenderSceneGraph::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  // Set inside the scope and before the framebuffer is bound, so that what is recorded next finds
  // this pass's camera in the frame.
  frame.camera = _GetCamera(frame, m_cameraIndex);
  m_view.TellUnreadOptions(context, GetOrigin());
  // Binding records the clear, whose key puts it ahead of the display list's draws.
  vPushContext::BindAutoFramebuffer(context, 0);
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
