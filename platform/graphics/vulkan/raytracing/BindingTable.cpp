/*
 * Turns a client's table data into the shader binding table that a trace call reads. Update checks
 * the data and keeps a copy in memory, with each record's group index replaced by the device's
 * handle for that group. The device buffer is written later, when GetRegions finds none or one
 * with too few hit records. Update therefore has to succeed before GetRegions can return regions,
 * and each update discards the earlier buffer.
 */
#include "graphics/vulkan/raytracing/BindingTable.h"

#include <algorithm>
#include <cstring>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "kernel/vAlign.h"

namespace gfx {
namespace {

/// How far past its first record a trace call may sensibly select: its record offset has four bits.
constexpr uint32_t kSelectableRecords = 16;

}  // namespace

void BindingTable::Update(Backend& backend, const vSBT::UpdateData& update) {
  if (m_buffer) backend.Retire(std::move(m_buffer));
  if (const char* fault = Read(backend, update)) {
    Refuse("a shader binding table is refused: %s", fault);
    // Read may already have filled some sections when it fails. Clearing this one is enough, as
    // GetRegions tests it alone.
    m_rayGeneration = {};
  }
}

const char* BindingTable::Read(Backend& backend, const vSBT::UpdateData& update) {
  const auto* program = backend.programs->programs.Find(m_desc.pipeline);
  if (!program) return "its program is deleted";
  if (!update.data || update.size > m_desc.capacity) return "its data is missing or larger than the table";
  if (update.rayGeneration.size == 0) return "it has no ray-generation record";

  const vRayTracingProperties& device = backend.programs->rayTracing.GetProperties();
  const auto& handles = (*program)->GetRayTracing().groupHandles;
  const struct {
    const vSBT::Section& source;
    Section& section;
    size_t firstGroup, groupEnd;
  } sections[] = {{update.rayGeneration, m_rayGeneration, vSBT::kRayGenerationGroup, vSBT::kMissGroup},
                  {update.miss, m_miss, vSBT::kMissGroup, vSBT::kFirstHitGroup},
                  {update.hitGroups, m_hitGroups, vSBT::kFirstHitGroup, handles.size()}};

  for (const auto& [source, section, firstGroup, groupEnd] : sections) {
    // An empty section still gets a valid stride, because Upload sizes its padding records by it.
    section = {ZUN::AlignUp(device.handleSize, device.handleAlignment)};
    if (source.size == 0) continue;
    // Widened so that a large offset plus size cannot wrap around 32 bits and pass.
    if (uint64_t{source.offset} + source.size > update.size) return "a section lies outside its data";
    if (source.stride < device.handleSize || source.stride > device.maxRecordStride ||
        source.stride % device.handleAlignment != 0 || source.size % source.stride != 0) {
      return "a section's stride does not suit the device";
    }
    const std::byte* first = static_cast<const std::byte*>(update.data) + source.offset;
    section = {source.stride, {first, first + source.size}};
    for (size_t offset = 0; offset < source.size; offset += source.stride) {
      uint32_t group = 0;
      std::memcpy(&group, first + offset, sizeof group);
      // The upper bound also keeps the index into `handles` in range.
      if (group < firstGroup || group >= groupEnd) return "a record names a group that does not belong in its section";
      std::ranges::copy(handles[group], section.records.begin() + offset);
    }
  }
  return nullptr;
}

std::optional<BindingTable::Regions> BindingTable::GetRegions(Backend& backend, uint32_t hitRecords) {
  if (m_rayGeneration.records.empty()) {
    Refuse("a trace is dropped: its shader binding table is empty");
    return std::nullopt;
  }
  hitRecords += kSelectableRecords;
  // A buffer with more hit records than asked for is reused, so the size only grows between
  // updates.
  if (!m_buffer || m_regions.hitGroups.size < vk::DeviceSize{hitRecords} * m_hitGroups.stride)
    Upload(backend, hitRecords);
  return m_buffer ? std::optional(m_regions) : std::nullopt;
}

// With stride and alignment 64, two miss records, three hit records and `hitRecords` 17, misses
// start at 64 and take 128 + 1024 = 1152 bytes. Hits start at 1216 and take max(64 + 192, 1088) =
// 1088.
void BindingTable::Upload(Backend& backend, uint32_t hitRecords) {
  const vk::DeviceSize alignment = backend.programs->rayTracing.GetProperties().baseAlignment;
  const vk::DeviceSize missOffset = ZUN::AlignUp(vk::DeviceSize{m_rayGeneration.stride}, alignment);
  const vk::DeviceSize missSize = m_miss.records.size() + vk::DeviceSize{kSelectableRecords} * m_miss.stride;
  const vk::DeviceSize hitOffset = ZUN::AlignUp(missOffset + missSize, alignment);
  const vk::DeviceSize leadingSize = vk::DeviceSize{kLeadingHitRecords} * m_hitGroups.stride;
  const vk::DeviceSize hitSize =
      std::max(leadingSize + m_hitGroups.records.size(), vk::DeviceSize{hitRecords} * m_hitGroups.stride);

  if (m_buffer) backend.Retire(std::move(m_buffer));
  m_buffer = Buffer::Create(backend, hitOffset + hitSize, MemoryUsage::Upload, alignment);
  // GetRegions then returns nothing, and its next call tries the upload again.
  if (!m_buffer) return;
  std::byte* bytes = m_buffer->GetMapped();
  // The padding relies on this: a record whose handle is all zero runs no shader.
  std::fill_n(bytes, m_buffer->GetSize(), std::byte{});
  std::copy_n(m_rayGeneration.records.begin(), m_rayGeneration.stride, bytes);
  std::ranges::copy(m_miss.records, bytes + missOffset);
  std::ranges::copy(m_hitGroups.records, bytes + hitOffset + leadingSize);

  const vk::DeviceAddress address = m_buffer->GetAddress();
  // Vulkan requires the ray-generation region's size to equal its stride, so only the first record
  // was copied.
  m_regions = {{address, m_rayGeneration.stride, m_rayGeneration.stride},
               {address + missOffset, m_miss.stride, missSize},
               {address + hitOffset, m_hitGroups.stride, hitSize}};
}

}  // namespace gfx
