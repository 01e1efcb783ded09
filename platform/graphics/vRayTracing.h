#pragma once

#include <array>
#include <cstdint>

#include "kernel/vHandle.h"

struct vBLAS;
struct vShaderPipeline;

/// What the device asks of a shader binding table.
struct vRayTracingProperties {
  uint32_t handleSize = 0;
  uint32_t maxRecursionDepth = 0;
  uint32_t maxRecordStride = 0;
  uint32_t baseAlignment = 0;    ///< Of each section of a table.
  uint32_t handleAlignment = 0;  ///< Of each record.
  /// The elements of a ray-tracing program's array of textures, which holds those of every material that it traces.
  uint32_t maxTextures = 0;
};

/// A top-level acceleration structure: placed copies of bottom-level structures.
struct vTLAS {
  /// Rays stop at an instance without a hit group, and run no shader there.
  static constexpr uint32_t kNoHitGroup = ~0u;

  struct Desc {
    uint32_t instanceCount = 0;
  };

  /// Shaders know an instance by its position in the list, as both gl_InstanceID and gl_InstanceCustomIndexEXT.
  struct Instance {
    /// Transforms row vectors: the translation is in elements 12 to 14.
    std::array<float, 16> matrix{};
    uint32_t reserved = 0;
    uint32_t hitGroup = 0;  ///< The index of its record among the binding table's hit records.
    uint32_t mask = 0xFF;
    handletd<vBLAS> blas;

    bool operator==(const Instance&) const = default;
  };
};

/// A shader binding table: the shader groups of a ray-tracing program that rays run, each with its own data.
struct vSBT {
  /// The numbers of a program's shader groups.
  static constexpr uint32_t kRayGenerationGroup = 0;
  static constexpr uint32_t kMissGroup = 1;
  static constexpr uint32_t kFirstHitGroup = 2;

  struct Desc {
    uint32_t capacity = 0;  ///< In bytes.
    handletd<vShaderPipeline> pipeline;
  };

  /// A run of records, in bytes from the start of the table.
  struct Section {
    uint32_t offset = 0;
    uint32_t stride = 0;
    uint32_t size = 0;
  };

  /// Each record of `data` starts with the 32-bit number of a shader group, which the back-end replaces with the
  /// group's handle. The record's own data follows at vRayTracingProperties::handleSize.
  struct UpdateData {
    const void* data = nullptr;
    uint32_t size = 0;
    Section rayGeneration;
    Section miss;
    Section hitGroups;
    uint32_t hitGroupCount = 0;
  };
};
