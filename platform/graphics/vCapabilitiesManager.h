#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// What the device and its shading language offer.
class VRENDER_API vCapabilitiesManager {
 public:
  enum class Feature : uint32_t {
    NonPowerOfTwoTextures = 3,
    TextureViews = 14,
    ExplicitBindings = 19,
    RayTracingEXT = 26,  ///< Shaders spell ray tracing with the EXT suffix.
    BindlessSamplers = 33,
    BindlessTextures = 34,
    UniformLocations = 46,
  };

  struct GPU {
    std::string name;
    uint32_t memoryTotal = 0;  ///< MiB.
  };

  /// Null while no back-end runs.
  static vCapabilitiesManager* GetInstance();

  explicit vCapabilitiesManager(GPU gpu);

  /// False for a number that names no feature.
  bool IsFeatureSupported(Feature feature) const;
  /// Changes the answer, to have shaders generated as for another device. Call it before the engine starts.
  void SetFeatureSupported(Feature feature, bool supported);

  /// The list belongs to the manager.
  void GetAvailableGPU(const GPU*& gpus, uint32_t& count) const;
  /// The percentage of recent time that the GPU spent on this back-end's commits.
  vStatus GetGPUUsage(uint32_t gpu, uint32_t& load) const;
  /// The MiB of device memory that the back-end has allocated.
  vStatus GetMemoryUsage(uint32_t gpu, uint32_t& used) const;

 private:
  std::bitset<64> m_features;
  GPU m_gpu;
};
