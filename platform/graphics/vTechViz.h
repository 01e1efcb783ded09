#pragma once

#include <cstdint>
#include <memory>

#include "graphics/vHandles.h"
#include "kernel/vEnumRegistry.h"
#include "kernel/vTMatrix44.h"
#include "kernel/vUInt128.h"

struct VRENDER_API vTechVizUtils {
  /// The points of a frame that a display system is told of.
  enum class InfoType : uint32_t {
    BeginViewpoint,
    EndViewpoint,
    BeginWatermarkViewpoint,
    EndWatermarkViewpoint,
    BeginMainViewpoint,
    EndMainViewpoint,
  };

  /// The code by which the display system knows the marker. Never 0.
  static constexpr uint32_t _Convert(InfoType type) { return static_cast<uint32_t>(type) + 1; }
};

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vTechVizUtils::InfoType>& names);

/// The driver of a display system, which follows a frame's viewpoints in order to show them on its own screens. It is
/// called during the commit, in the order of the commands. The only one that comes with the engine is
/// vSimulatedDisplaySystem; without one, the commands do nothing.
class VRENDER_API vTechViz {
 public:
  /// Null leaves none, as at the start. Call it between frames, and before reading pass systems.
  static void Connect(std::shared_ptr<vTechViz> driver);
  /// Tells the driver that markers will come. It may be called any number of times.
  static void InitExtensions();

  virtual ~vTechViz() = default;

  virtual void Initialize() = 0;
  virtual void OnInfo(uint32_t code) = 0;
  virtual void OnCamera(const ZUN::vMatrix44f& view, const ZUN::vMatrix44f& projection) = 0;
};

namespace vGraphicsCore {

VRENDER_API void TechVizInfo(vxRenderBatch* batch, const ZUN::vUInt128& key, uint32_t code);
VRENDER_API void TechVizCamera(vxRenderBatch* batch, const ZUN::vUInt128& key, const ZUN::vMatrix44f& view,
                               const ZUN::vMatrix44f& projection);

}  // namespace vGraphicsCore
