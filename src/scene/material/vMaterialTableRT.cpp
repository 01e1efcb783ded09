// What a material table does for a pass that builds an acceleration structure.

#include <cstring>

#include "scene/vMaterialTable.h"
#include "vShaderBindingTable.h"

// Keeps the link one to one: this table points at the binding table and the binding table points
// back. Returns false if nothing changed.
bool vMaterialTable::SetSBT(vShaderBindingTable* bindingTable) {
  if (bindingTable == m_bindingTable) return false;
  if (m_bindingTable) {
    m_bindingTable->ClearMaterials();
    m_bindingTable->materialTable = nullptr;
  }
  if (bindingTable) {
    // The previous owner lets go first, or two material tables would write to one binding table.
    // The recursion ends there, because it passes null.
    if (bindingTable->materialTable) bindingTable->materialTable->SetSBT(nullptr);
    bindingTable->ClearMaterials();
    bindingTable->materialTable = this;
  }
  m_bindingTable = bindingTable;
  // The hit group indices belong to the binding table just left and mean nothing in the next one.
  for (PersistentRuntimeMaterialRT& record : m_recordsRT) record = {};
  return true;
}

// The first push of a slot adds a hit group and publishes the material's values; later pushes find
// the index in the record and only return it.
std::pair<vMaterialTable::Slot, uint32_t> vMaterialTable::PushMaterialRT(const vPushContext& context,
                                                                         const vMaterial* material,
                                                                         const vRenderPassDesc& pass) {
  if (!m_bindingTable || !material) return {kNoSlot, PersistentRuntimeMaterialRT::kNoHitGroup};

  const Slot slot = PushMaterial(context, material, pass);
  uint32_t& hitGroup = m_recordsRT[slot].hitGroup;
  if (hitGroup == PersistentRuntimeMaterialRT::kNoHitGroup) {
    vShaderBindingTable::MaterialEntry entry{material, slot};
    hitGroup = m_bindingTable->AddHitGroup(entry);
    std::vector<std::byte>& payload = m_bindingTable->GetHitRecord(hitGroup).payload;
    // The hit record carries the raw bytes of the slot.
    payload.resize(sizeof slot);
    std::memcpy(payload.data(), &slot, sizeof slot);
    // The material may have had its slot before the binding table came.
    PublishConstants(*material, slot);
    PublishTextures(*material, slot);
  }
  return {slot, hitGroup};
}

void vMaterialTable::PublishConstants(const vMaterial& material, Slot slot) {
  const PersistentRuntimeMaterial& record = m_records[slot];
  const vRuntimeShader* shader = record.runtimeMaterial.shader;
  if (!m_bindingTable || !shader) return;

  // The name comes from the effect by constantBufferIndex, but the offset comes from the record's
  // blocks by binding; the two indices are not interchangeable.
  const auto publish = [&](const auto& buffer) {
    m_bindingTable->SetMaterialConstants(slot,
                                         material.GetEffectDesc().constantBuffers[buffer.constantBufferIndex].name,
                                         vConstantsBlock::GetOffset(record.constants.blocks[buffer.binding]));
  };
  for (const vUserConstantBuffer& buffer : shader->userConstantBuffers) publish(buffer);
  for (const vDynamicCBDesc& buffer : shader->semanticConstantBuffers) {
    // Constants are published per material slot, which has no place for values that differ by
    // node.
    if (!buffer.IsPerNode()) publish(buffer);
  }
}

void vMaterialTable::PublishTextures(const vMaterial& material, Slot slot) {
  const vRuntimeShader* shader = m_records[slot].runtimeMaterial.shader;
  if (!m_bindingTable || !shader) return;

  const vEffect::Desc& effect = material.GetEffectDesc();
  for (const vResourceBinding& binding : shader->GetTextures()) {
    const char* name = binding.index < effect.textures.Count() ? effect.textures[binding.index].name.GetString() : "";
    vTextureResource* texture = nullptr;
    // A failed lookup skips the sampler as well, so the binding keeps what it had.
    if (Failed(material.GetParameterTexture(name, texture))) continue;
    m_bindingTable->SetMaterialTexture(slot, binding.nameHash, texture);

    // A sampler of the texture's own name, or else the one that it is rasterised with.
    handletd<vSampler> sampler;
    (void)material.GetParameterSampler(name, sampler);
    // The order is the sampler set under the texture's name, then the one set under the paired
    // name, then the effect's own.
    if (!sampler && binding.samplerIndex < effect.samplers.Count()) {
      const vEffectSamplerDesc& paired = effect.samplers[binding.samplerIndex];
      (void)material.GetParameterSampler(paired.name.GetString(), sampler);
      if (!sampler) sampler = paired.sampler;
    }
    // The key is the texture's name hash even when the sampler came from the paired name. An empty
    // sampler is passed on too.
    m_bindingTable->SetMaterialSampler(slot, binding.nameHash, sampler);
  }
}

// Resets the record before the binding table is told. Removal may move another material's group
// into the freed index: if group 1 goes and slot 7's group takes its place, slot 7's record must
// become 1, or its next push would return a stale index.
void vMaterialTable::ReleaseHitGroup(Slot slot) {
  const uint32_t hitGroup = std::exchange(m_recordsRT[slot], {}).hitGroup;
  if (!m_bindingTable) return;
  m_bindingTable->ClearMaterialSlot(slot);
  if (const std::optional<Slot> moved = m_bindingTable->RemoveHitGroup(hitGroup))
    m_recordsRT[*moved].hitGroup = hitGroup;
}
