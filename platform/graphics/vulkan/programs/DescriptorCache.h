#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "graphics/vulkan/device/DeferredDeleter.h"
#include "graphics/vulkan/programs/DescriptorResolver.h"
#include "vFlatMap.h"

namespace gfx {

/// A program's one descriptor-set layout, and its Vulkan sets. Each combination of the engine's sets is resolved once
/// a frame. Vulkan sets are then found by their contents, so a steady frame allocates and writes none, however often
/// the engine remakes its own, and materials with the same resources share one.
class DescriptorCache {
 public:
  /// `resources` must outlive the cache.
  DescriptorCache(Backend& backend, std::span<const ProgramResource> resources);

  /// Null when it could not be made.
  vk::DescriptorSetLayout GetLayout() const { return *m_layout; }
  /// Null when memory has run out.
  vk::DescriptorSet Get(const SetHandles& sets);

 private:
  struct CachedSet {
    vk::DescriptorSet set;
    FrameIndex lastUse = 0;
  };
  struct HashBytes {
    size_t operator()(const SetHandles& sets) const;
    size_t operator()(const std::vector<Descriptor>& contents) const;
  };

  void Restart();
  vk::DescriptorSet FindOrWrite();
  bool AllocateSets();
  void Write(vk::DescriptorSet set) const;

  Backend& m_backend;
  std::span<const ProgramResource> m_resources;
  std::vector<vk::DescriptorSetLayoutBinding> m_bindings;  // one for each resource
  vk::UniqueDescriptorSetLayout m_layout;
  std::vector<vk::UniqueDescriptorPool> m_pools;
  std::vector<vk::DescriptorSet> m_freeSets;

  FrameIndex m_frame = 0;
  uint32_t m_epoch = 0;
  vFlatMap<SetHandles, vk::DescriptorSet, HashBytes> m_resolvedThisFrame;
  std::unordered_map<std::vector<Descriptor>, CachedSet, HashBytes> m_byContents;
  std::vector<Descriptor> m_contents;  // of the set being resolved
};

}  // namespace gfx
