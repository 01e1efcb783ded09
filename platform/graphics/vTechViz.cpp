/*
 * Forwards a frame's markers and cameras to the connected display driver. They are queued with the
 * batch's commands under their keys, and without a driver nothing is queued.
 */
#include "graphics/vTechViz.h"

#include "graphics/vDriverCommands.h"

namespace {

// Constant initialization makes it null before any dynamic initializer runs.
constinit std::shared_ptr<vTechViz> s_driver;

}  // namespace

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vTechVizUtils::InfoType>& names) {
  using Type = vTechVizUtils::InfoType;
  AddEnumNames(names, {{"BeginViewpoint", Type::BeginViewpoint},
                       {"EndViewpoint", Type::EndViewpoint},
                       {"BeginWatermarkViewpoint", Type::BeginWatermarkViewpoint},
                       {"EndWatermarkViewpoint", Type::EndWatermarkViewpoint},
                       {"BeginMainViewpoint", Type::BeginMainViewpoint},
                       {"EndMainViewpoint", Type::EndMainViewpoint}});
}

void vTechViz::Connect(std::shared_ptr<vTechViz> driver) { s_driver = std::move(driver); }

void vTechViz::InitExtensions() {
  if (s_driver) s_driver->Initialize();
}

void vGraphicsCore::TechVizInfo(vxRenderBatch* batch, const ZUN::vUInt128& key, uint32_t code) {
  // The callback holds its own reference, so the driver of this moment gets the marker and stays
  // alive until then, even if Connect replaces it.
  if (s_driver) CallInOrder(batch, key, [driver = s_driver, code] { driver->OnInfo(code); });
}

void vGraphicsCore::TechVizCamera(vxRenderBatch* batch, const ZUN::vUInt128& key, const ZUN::vMatrix44f& view,
                                  const ZUN::vMatrix44f& projection) {
  // The matrices are captured by value, as the caller's may be gone when the callback runs.
  if (s_driver) CallInOrder(batch, key, [driver = s_driver, view, projection] { driver->OnCamera(view, projection); });
}
