#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/vDescriptorSet.h"

namespace gfx {

/// What a descriptor-set handle names: engine handles by kind and binding. Vulkan's sets are made from these at the
/// draw, when the program is known; see DescriptorCache.
class ResourceSet {
 public:
  struct Element {
    uint32_t handle = 0;
    handletd<vSampler> sampler;  ///< Of a texture, if it brings one.
  };

  explicit ResourceSet(const vDescriptorSet::Desc& desc);

  /// One element, several for a texture array, or none. Textures of all three kinds are found as Kind::Texture.
  std::span<const Element> Find(vDescriptorSet::Kind kind, uint32_t binding) const;
  /// The elements of the set's last texture array.
  std::span<const Element> GetTextureArray() const { return ElementsOf(m_textureArray); }

  template <class Predicate>
  bool HasTexture(Predicate matches) const {
    return std::ranges::any_of(m_entries, [&](const Entry& entry) {
      return entry.code >> vDescriptorSet::kKindShift == static_cast<uint32_t>(vDescriptorSet::Kind::Texture) &&
             std::ranges::any_of(ElementsOf(entry),
                                 [&](const Element& each) { return matches(handletd<vTexture>(each.handle)); });
    });
  }

 private:
  struct Entry {
    uint32_t code = 0;
    uint32_t firstElement = 0;
    uint32_t elementCount = 0;
  };

  std::span<const Element> ElementsOf(const Entry& entry) const {
    return std::span(m_elements).subspan(entry.firstElement, entry.elementCount);
  }

  Entry m_textureArray;
  std::vector<Entry> m_entries;
  std::vector<Element> m_elements;
};

}  // namespace gfx
