#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/vHandles.h"
#include "graphics/vRTMesh.h"
#include "graphics/vRayTracing.h"
#include "graphics/vulkan/device/HandlePool.h"
#include "graphics/vulkan/raytracing/StructureStorage.h"

namespace gfx {

class CommandContext;

/// The acceleration structures of a back-end, and their builds.
class AccelerationStructures {
 public:
  /// What a vBLAS handle names.
  struct Bottom {
    vBLAS::Desc desc;
    bool wasBuilt = false;
    StructureStorage::Pointer storage;  ///< Null also after the build when there are no triangles.
  };

  /// What a vTLAS handle names.
  struct Top {
    uint32_t capacity = 0;
    StructureStorage::Pointer storage;
    std::vector<vTLAS::Instance> instances;  ///< Those of `storage`.
  };

  /// How much work has been recorded since the start.
  struct Statistics {
    uint32_t bottomBuilds = 0;
    uint32_t topBuilds = 0;
    uint32_t compactions = 0;
  };

  AccelerationStructures(Backend& backend, HandlePoolBase::Registry& pools);

  /// All zero on a device without ray tracing.
  const vRayTracingProperties& GetProperties() const { return m_properties; }
  uint32_t GetMaxLaunchSize() const { return m_maxLaunchSize; }
  /// How many of a BindingTable's hit records the instances built so far select from.
  uint32_t GetReachableHitRecords() const { return m_reachableHitRecords; }
  const Statistics& GetStatistics() const { return m_statistics; }

  const StructureStorage* FindBuilt(handletd<vTLAS> handle) const;
  /// A top-level structure that every ray misses; null when memory has run out.
  const StructureStorage* GetEmpty();

  void BuildBottoms(CommandContext& context, std::span<const handletd<vBLAS>> handles, bool fastTrace);
  /// With `compact`, it first compacts the instances' bottom-level structures.
  void BuildTop(CommandContext& context, handletd<vTLAS> handle, std::vector<vTLAS::Instance> instances, bool compact);
  void CompactTop(CommandContext& context, handletd<vTLAS> source, handletd<vTLAS> destination);

  HandlePool<vBLAS, Bottom> bottoms;
  HandlePool<vTLAS, Top> tops;

 private:
  std::optional<StructureStorage::Input> DescribeTriangles(const vBLAS::Desc& desc) const;
  bool CompactBottoms(CommandContext& context, std::span<const vTLAS::Instance> instances);
  StructureStorage::Pointer BuildInstances(vk::CommandBuffer commands, std::span<const vTLAS::Instance> instances,
                                           bool fastTrace);
  void Replace(StructureStorage::Pointer& storage, StructureStorage::Pointer replacement);

  Backend& m_backend;
  vRayTracingProperties m_properties;
  uint32_t m_maxLaunchSize = 0;
  vk::DeviceSize m_scratchAlignment = 1;
  uint32_t m_reachableHitRecords = 1;
  StructureStorage::Pointer m_empty;
  Statistics m_statistics;
};

}  // namespace gfx
