#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/vRayTracing.h"
#include "graphics/vulkan/resources/Buffer.h"

namespace gfx {

/// What a shader-binding-table handle names.
///
/// A ray that selects a record past the end of a table brings the device down, and nothing ties instances to a table.
/// So the device's copy is padded with records that run no shader: one ahead of the hit records, for instances without
/// a hit group, and behind them as many as rays can reach.
class BindingTable {
 public:
  static constexpr uint32_t kLeadingHitRecords = 1;

  struct Regions {
    vk::StridedDeviceAddressRegionKHR rayGeneration;
    vk::StridedDeviceAddressRegionKHR miss;
    vk::StridedDeviceAddressRegionKHR hitGroups;
  };

  explicit BindingTable(const vSBT::Desc& desc) : m_desc(desc) {}

  handletd<vShaderPipeline> GetPipeline() const { return m_desc.pipeline; }
  /// A faulty update is logged and leaves the table empty.
  void Update(Backend& backend, const vSBT::UpdateData& update);
  /// Uploads the table unless the device's copy has `hitRecords` already. Nothing for an empty table.
  std::optional<Regions> GetRegions(Backend& backend, uint32_t hitRecords);

 private:
  struct Section {
    uint32_t stride = 0;
    std::vector<std::byte> records;  // with the groups' handles
  };

  const char* Read(Backend& backend, const vSBT::UpdateData& update);
  void Upload(Backend& backend, uint32_t hitRecords);

  vSBT::Desc m_desc;
  Section m_rayGeneration;
  Section m_miss;
  Section m_hitGroups;
  std::unique_ptr<Buffer> m_buffer;
  Regions m_regions;
};

}  // namespace gfx
