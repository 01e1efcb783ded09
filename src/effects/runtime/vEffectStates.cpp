/*
 * Creates and deletes an effect's render states, its samplers and the descriptor set that holds
 * them. Equal samplers share one handle, so deletion has to drop repeats. _ReleaseObjects serves
 * both the destructor and Reload, and leaves the members empty for the next build.
 */
#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "effects/vEffect.h"
#include "graphics/vGraphicsCore.h"

namespace {

using ResourceBatch = std::unique_ptr<vxResourceBatch, decltype(&vGraphicsCore::ReleaseResourceBatch)>;

// The deleter releases the batch when the caller's scope ends, after the calls that use it.
ResourceBatch AcquireBatch() { return {vGraphicsCore::AcquireResourceBatch(), &vGraphicsCore::ReleaseResourceBatch}; }

template <class State, class Create>
void CreateAll(vxResourceBatch* batch, const vArray<vEffectStateGroup<State>>& groups, Create create,
               vArray<handletd<State>>& handles) {
  for (const vEffectStateGroup<State>& group : groups) {
    // Handles are added in the order of the groups, so both lists share their positions.
    if (handletd<State>* handle = handles.Emplace()) create(batch, group.desc, handle);
  }
}

/// A handle that is listed twice is deleted once.
template <class Object, class Delete>
void DeleteAll(vxResourceBatch* batch, Delete destroy, vArray<handletd<Object>>& handles) {
  for (const handletd<Object> handle : std::set(handles.begin(), handles.end())) destroy(batch, handle);
  handles.Clear();
}

}  // namespace

void vEffect::_CreateStates() {
  const ResourceBatch batch = AcquireBatch();
  CreateAll(batch.get(), m_desc.depthStencilStates, vGraphicsCore::CreateDepthStencilState, m_depthStencilStateHandles);
  CreateAll(batch.get(), m_desc.blendStates, vGraphicsCore::CreateBlendState, m_blendStateHandles);
  CreateAll(batch.get(), m_desc.rasterizerStates, vGraphicsCore::CreateRasterizerState, m_rasterizerStateHandles);
}

void vEffect::_CreateSamplers() {
  std::vector<uint64_t> values;
  std::vector<uint32_t> codes;
  for (SamplerDesc& state : m_desc.samplers) {
    // Searches only the samplers before this one. If none is equal, the result is the end of that
    // range, which is the sampler itself. For descriptions A, B, A the third takes the handle of
    // the first.
    const SamplerDesc* twin = std::ranges::find(m_desc.samplers.begin(), &state, state.desc, &SamplerDesc::desc);
    if (twin != &state)
      state.sampler = twin->sampler;
    else
      vGraphicsCore::CreateSampler(nullptr, state.desc, &state.sampler);

    // The count is read before the handle is appended, so the code holds the sampler's own
    // position, starting at 0.
    codes.push_back(vDescriptorSet::Code(vDescriptorSet::Kind::Sampler, m_samplerHandles.Count()));
    values.push_back(state.sampler.value);
    m_samplerHandles.Append(state.sampler);
  }

  vDescriptorSet::Desc set;
  set.bindPoint = vDescriptorSet::EBindPoint::Samplers;
  set.values = values;
  set.codes = codes;
  vGraphicsCore::CreateDescriptorSet(nullptr, set, &m_samplerDescriptorSet);
}

void vEffect::_ReleaseObjects() {
  const ResourceBatch batch = AcquireBatch();
  DeleteAll(batch.get(), vGraphicsCore::DeleteDepthStencilState, m_depthStencilStateHandles);
  DeleteAll(batch.get(), vGraphicsCore::DeleteBlendState, m_blendStateHandles);
  DeleteAll(batch.get(), vGraphicsCore::DeleteRasterizerState, m_rasterizerStateHandles);
  // The set refers to the samplers and therefore goes before them. The exchange clears the member,
  // so a later release does not pass the old handle again.
  vGraphicsCore::DeleteDescriptorSet(batch.get(), std::exchange(m_samplerDescriptorSet, {}));
  DeleteAll(batch.get(), vGraphicsCore::DeleteSampler, m_samplerHandles);
}
