/*
 * Finds or writes the Vulkan descriptor set for a combination of the engine's sets. Get first
 * looks the handles up among this frame's results; failing that, it resolves every resource into
 * m_contents, which FindOrWrite then uses as the key of the longer-lived table and Write as its
 * source. Restart empties the first table and frees idle sets when the frame or the store's epoch
 * has changed.
 */
#include "graphics/vulkan/programs/DescriptorCache.h"

#include <string_view>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/programs/VulkanEnums.h"

namespace gfx {
namespace {

/// A set that no frame has used for this long is rewritten for other contents.
constexpr FrameIndex kIdleFrames = 4;
// Vulkan forbids updating a set that the device may still be using, so a set must stay idle for
// longer than frames are in flight.
static_assert(kIdleFrames > FrameQueue::kFramesInFlight);

/// Each pool holds twice as many sets as the one before, up to 2 to this power.
constexpr size_t kMaxPoolGrowth = 6;

template <class Value>
size_t Hash(std::span<const Value> values) {
  // Reads the raw bytes, so keys that compare equal must match in every byte, padding included, or
  // the lookup misses.
  return std::hash<std::string_view>()({reinterpret_cast<const char*>(values.data()), values.size_bytes()});
}

}  // namespace

size_t DescriptorCache::HashBytes::operator()(const SetHandles& sets) const {
  return Hash<SetHandles::value_type>(sets);
}

size_t DescriptorCache::HashBytes::operator()(const std::vector<Descriptor>& contents) const {
  return Hash<Descriptor>(contents);
}

DescriptorCache::DescriptorCache(Backend& backend, std::span<const ProgramResource> resources)
    : m_backend(backend), m_resources(resources) {
  for (const ProgramResource& resource : resources) {
    // The binding number is the resource's place in the list, the order in which Get fills
    // m_contents and Write reads it.
    m_bindings.emplace_back(static_cast<uint32_t>(m_bindings.size()), ToDescriptorType(resource.type),
                            resource.arraySize, ToStageFlags(resource.stageMask));
  }
  m_layout =
      Checked(backend.device->createDescriptorSetLayoutUnique({{}, m_bindings}), "create a descriptor-set layout");
}

vk::DescriptorSet DescriptorCache::Get(const SetHandles& sets) {
  if (m_frame != m_backend.queue.GetCurrentFrame() || m_epoch != m_backend.programs->descriptorEpoch) Restart();
  if (const auto resolved = m_resolvedThisFrame.find(sets); resolved != m_resolvedThisFrame.end())
    return resolved->second;

  m_contents.clear();
  for (const ProgramResource& resource : m_resources) {
    if (!ResolveDescriptors(m_backend, sets, resource, m_contents)) return nullptr;
  }
  // A null result is stored as well, so a failed allocation is not tried again for these sets
  // until Restart.
  return m_resolvedThisFrame[sets] = FindOrWrite();
}

void DescriptorCache::Restart() {
  m_epoch = m_backend.programs->descriptorEpoch;
  m_frame = m_backend.queue.GetCurrentFrame();
  m_resolvedThisFrame.clear();
  std::erase_if(m_byContents, [&](const auto& entry) {
    // A set last used in frame 10 becomes free in frame 15, the first for which 10 + 4 is smaller.
    const bool idle = entry.second.lastUse + kIdleFrames < m_frame;
    if (idle) m_freeSets.push_back(entry.second.set);
    return idle;
  });
}

vk::DescriptorSet DescriptorCache::FindOrWrite() {
  auto cached = m_byContents.find(m_contents);
  if (cached == m_byContents.end()) {
    if (m_freeSets.empty() && !AllocateSets()) return nullptr;
    cached = m_byContents.emplace(m_contents, CachedSet{m_freeSets.back()}).first;
    m_freeSets.pop_back();
    Write(cached->second.set);
  }
  cached->second.lastUse = m_frame;
  return cached->second.set;
}

bool DescriptorCache::AllocateSets() {
  const uint32_t setCount = 1u << std::min(m_pools.size(), kMaxPoolGrowth);
  std::vector<vk::DescriptorPoolSize> sizes;
  for (const auto& binding : m_bindings) sizes.emplace_back(binding.descriptorType, binding.descriptorCount * setCount);
  auto pool = Checked(m_backend.device->createDescriptorPoolUnique({{}, setCount, sizes}), "create a descriptor pool");
  if (!pool) return false;

  const std::vector<vk::DescriptorSetLayout> layouts(setCount, *m_layout);
  // Replaces the whole list, which loses no sets, as FindOrWrite calls this with an empty one.
  m_freeSets = Checked(m_backend.device->allocateDescriptorSets({*pool, layouts}), "allocate descriptor sets");
  if (m_freeSets.empty()) return false;
  // The sets live as long as their pool, which is kept from here on; after a failure above, it is
  // destroyed on return.
  m_pools.push_back(std::move(pool));
  return true;
}

void DescriptorCache::Write(vk::DescriptorSet set) const {
  // Every write points into all four lists, and Vulkan reads the one that goes with its type.
  std::vector<vk::DescriptorImageInfo> images;
  std::vector<vk::DescriptorBufferInfo> buffers;
  std::vector<vk::BufferView> texels;
  std::vector<vk::AccelerationStructureKHR> structures;
  for (const Descriptor& descriptor : m_contents) {
    images.emplace_back(descriptor.sampler, descriptor.view, kImageLayout);
    buffers.emplace_back(descriptor.buffer, 0, descriptor.range);
    texels.push_back(descriptor.texels);
    structures.push_back(descriptor.structure);
  }

  // Counts descriptors, not bindings: with counts of 1, 3 and 1, the bindings start at 0, 1 and 4.
  size_t first = 0;
  for (const vk::DescriptorSetLayoutBinding& binding : m_bindings) {
    const vk::WriteDescriptorSetAccelerationStructureKHR structureWrite(binding.descriptorCount, &structures[first]);
    vk::WriteDescriptorSet write(set, binding.binding, 0, binding.descriptorCount, binding.descriptorType,
                                 &images[first], &buffers[first], &texels[first]);
    if (binding.descriptorType == vk::DescriptorType::eAccelerationStructureKHR) write.pNext = &structureWrite;
    m_backend.device->updateDescriptorSets(write, {});
    first += binding.descriptorCount;
  }
}

}  // namespace gfx
