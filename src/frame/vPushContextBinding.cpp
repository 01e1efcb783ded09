// What passes and renderables ask of a push context: materials, frame buffers, render modes and packets.

#include <utility>

#include "effects/vSemanticContext.h"
#include "frame/vDisplayList.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "frame/vStateContext.h"
#include "kernel/vLog.h"

namespace {

using Priority = vStateContext::EPriority;

/// True when the state has changed.
bool SwapState(vStateContext& states, handletd<vRstState>& bound, handletd<vRstState> next, Priority priority) {
  // Binding the same state again costs nothing and leaves the caller's change counter alone.
  if (bound == next) return false;
  states.DisableState(std::exchange(bound, next));
  states.EnableState(next, priority);
  return true;
}

/// Marks the slot as used and returns its handle; null for a slot that sets do not have.
vConstantsBlock::Handle* UseSlot(vConstantsBlockSet::Desc& constants, uint32_t slot) {
  if (slot >= vConstantsBlockSet::kSlotCount) return nullptr;
  // The mask gathers one bit per used slot: slots 0 and 3 give 1001 in binary.
  constants.mask |= 1u << slot;
  return &constants.blocks[slot];
}

// Needs a current runtime material, whose constants it copies. With multiView the block has one
// part per view, and each gets the same values; a part that cannot be mapped is passed over.
void WriteUserBlock(const vPushContext& context, const vUserConstantBuffer& buffer, bool multiView,
                    vConstantsBlock::Handle& block) {
  vGraphicsCore::CreateConstantsBlock(context.resourceBatch, {.size = buffer.size, .perView = multiView},
                                      context.deviceIndex, &block);
  for (uint32_t view = 0; view < (multiView ? vConstantsBlock::kViewCount : 1); ++view)
    if (void* bytes = vGraphicsCore::MapConstantsBlock(context.resourceBatch, block, context.deviceIndex, view))
      context.runtimeMaterial->CopyConstants(buffer, bytes);
}

// Null with a warning for an index out of range, and without one for an execute context that has
// no push context, as after the ring has emptied it.
const vAutoFrameBufferEntry* FindAutoFramebuffer(const vExecuteContext& context, uint32_t index, const char* caller) {
  if (index >= context.autoFramebuffers.Count()) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s Invalid framebuffer index.", caller);
    return nullptr;
  }
  return context.pushContext ? &context.autoFramebuffers[index] : nullptr;
}

}  // namespace

void vPushContext::BindMaterial(vPushContext& context, const vRuntimeMaterial& material) {
  // Set before ExecuteSemantics, which takes the shader and the constants from it.
  context.runtimeMaterial = &material;
  // A material without a shader binds an empty handle, so the shader state of the material before
  // it does not stay on.
  const handletd<vRstState> shaderState = material.shader ? material.shader->stateCommand : handletd<vRstState>();
  if (SwapState(*context.stateContext, context.shaderState, shaderState, Priority::Shader))
    ++context.statistics.shaderChanges;
  if (SwapState(*context.stateContext, context.materialState, material.stateCommand, Priority::Material))
    ++context.statistics.materialChanges;
  // Runs even when neither state has changed, since the constants also depend on the camera and
  // the rest of the context.
  ExecuteSemantics(context);
}

void vPushContext::ExecuteSemantics(vPushContext& context) {
  // Emptied first, so that a material without a shader does not draw with the constants of the one
  // before.
  context.constantsBlockSet = {};
  const vRuntimeShader* shader = context.runtimeMaterial ? context.runtimeMaterial->shader : nullptr;
  if (!shader) return;

  vSemanticContext semantics;
  vSemanticContext::CreateFromPushContext(context, semantics);
  // Set after CreateFromPushContext, so that these values win over what it filled in, and before
  // IsPerEye, which is given the result.
  semantics.camera = context.camera;
  semantics.reserved = context.runtimeMaterial->material;
  const bool perEye = vSemanticHelper::IsPerEye(semantics);

  // UseSlot fills in handles and mask as the two loops go, so the set can only be created after
  // both.
  vConstantsBlockSet::Desc constants{.pipeline = shader->shaderPipeline};
  for (const vUserConstantBuffer& buffer : shader->userConstantBuffers)
    if (vConstantsBlock::Handle* block = UseSlot(constants, buffer.binding))
      WriteUserBlock(context, buffer, semantics.multiView, *block);

  for (const vDynamicCBDesc& buffer : shader->semanticConstantBuffers) {
    vConstantsBlock::Handle* block = UseSlot(constants, buffer.binding);
    // A block is written only once it has been created; a binding outside the set is left out.
    if (block && vSemanticHelper::CreateBlock(semantics, buffer, context.deviceIndex, *block))
      vSemanticHelper::WriteBlock(semantics, buffer, context.deviceIndex, *block, perEye);
  }
  vGraphicsCore::CreateConstantsBlockSet(context.resourceBatch, constants, context.deviceIndex, shader->pipelineType,
                                         &context.constantsBlockSet);
}

void vPushContext::UnbindMaterial(vPushContext& context) {
  // Emptying the handles makes the next BindMaterial see a change and enable its states again,
  // even for the same material.
  context.stateContext->DisableState(std::exchange(context.shaderState, {}));
  context.stateContext->DisableState(std::exchange(context.materialState, {}));
  context.constantsBlockSet = {};
  context.runtimeMaterial = nullptr;
}

void vPushContext::BindAutoFramebuffer(const vExecuteContext& context, uint32_t index) {
  const vAutoFrameBufferEntry* entry = FindAutoFramebuffer(context, index, "vPushContext::BindAutoFramebuffer");
  if (!entry) return;
  vStateContext& states = *context.pushContext->stateContext;
  // Enabled before the clear, which is meant for this frame buffer and not the one bound earlier.
  states.EnableState(entry->state, Priority::Pass);
  if (entry->clear.mask != vClearMask::None) states.ClearCurrent(*context.pushContext, entry->clear);
}

// Nothing remembers which frame buffer is bound, so the caller passes the index it gave to
// BindAutoFramebuffer.
void vPushContext::UnbindAutoFramebuffer(const vExecuteContext& context, uint32_t index) {
  if (const vAutoFrameBufferEntry* entry = FindAutoFramebuffer(context, index, "vPushContext::UnbindAutoFramebuffer"))
    context.pushContext->stateContext->DisableState(entry->state);
}

// Returns the mode that was current, so a caller restores it by pushing the result: going from A
// to B returns A, and pushing A goes back. A command id is used up only when the mode changes.
vPushContext::RenderModeFlags vPushContext::PushRenderMode(vPushContext& context, RenderModeFlags mode) {
  if (mode != context.renderMode) vGraphicsCore::BeginRenderMode(context.renderBatch, context.NextCommandId(), mode);
  return std::exchange(context.renderMode, mode);
}

void vPushContext::PushPacket(vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                              vSemanticContext& semantics) {
  // Without a current display list, as outside a vNodePusher's pushes, the packet is dropped
  // silently.
  if (context.displayList) context.displayList->PushPacket(context, key, packet, semantics);
}

void vPushContext::PushPacket(vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                              vSemanticContext& semantics, vArray<vSemanticHelper::AutoValuesBatched>& writes) {
  // The same rule holds here, and writes is then left as it was.
  if (context.displayList) context.displayList->PushPacket(context, key, packet, semantics, writes);
}
