#pragma once

#include <array>

#include "kernel/vArray.h"
#include "kernel/vRefPtr.h"
#include "scene/vLight.h"

class vCamera;

/// The lights of one view, by kind. A pass takes it from the render manager's pool and the scene's light systems fill
/// it; it lives for one frame.
struct vLightCullingPass {
  vArray<vLight*>& GetLights(vLight::EType type) { return lights[static_cast<size_t>(type)]; }
  const vArray<vLight*>& GetLights(vLight::EType type) const { return lights[static_cast<size_t>(type)]; }

  ZUN::vRefPtr<vCamera> camera;
  std::array<vArray<vLight*>, vLight::kTypeCount> lights;
};
