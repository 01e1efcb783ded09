/*
 * Unpacks a description into one flat array of elements and a list of entries that each name a
 * range of it. Lookups by kind and binding then hand out spans into that array, without copying.
 */
#include "graphics/vulkan/programs/ResourceSet.h"

#include <algorithm>

namespace gfx {

using Kind = vDescriptorSet::Kind;

ResourceSet::ResourceSet(const vDescriptorSet::Desc& desc) {
  for (size_t i = 0; i < std::min(desc.codes.size(), desc.values.size()); ++i) {
    const uint64_t value = desc.values[i];
    // Zero means that nothing is bound, so Find gives an empty span for this binding.
    if (value == 0) continue;
    const auto low = static_cast<uint32_t>(value);
    const auto first = static_cast<uint32_t>(m_elements.size());

    auto kind = static_cast<Kind>(desc.codes[i] >> vDescriptorSet::kKindShift);
    if (kind == Kind::TextureArray) {
      // Here the value is the address of a list, which is copied and need not outlive the
      // constructor.
      const auto* list = reinterpret_cast<const vDescriptorSet::TextureArrayElement*>(static_cast<uintptr_t>(value));
      for (const auto& [texture, sampler] : std::span(list, desc.textureArrayCount))
        m_elements.push_back({texture.value, sampler});
      m_textureArray = {.firstElement = first, .elementCount = desc.textureArrayCount};
      kind = Kind::Texture;
    } else if (kind == Kind::TextureWithSampler) {
      // Texture in the high half, sampler in the low: 0x0000000500000007 is texture 5 with sampler
      // 7.
      m_elements.push_back({static_cast<uint32_t>(value >> 32), handletd<vSampler>(low)});
      kind = Kind::Texture;
    } else {
      m_elements.push_back({low});
    }
    m_entries.push_back(
        {vDescriptorSet::Code(kind, desc.codes[i]), first, static_cast<uint32_t>(m_elements.size()) - first});
  }
}

std::span<const ResourceSet::Element> ResourceSet::Find(Kind kind, uint32_t binding) const {
  // Among entries of the same code, the first wins.
  const auto entry = std::ranges::find(m_entries, vDescriptorSet::Code(kind, binding), &Entry::code);
  return entry != m_entries.end() ? ElementsOf(*entry) : std::span<const Element>();
}

}  // namespace gfx
