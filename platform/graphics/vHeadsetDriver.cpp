/*
 * Forwards the engine's headset calls to the one connected driver, which Connect replaces and the
 * other functions read.
 */
#include "graphics/vHeadsetDriver.h"

#include <utility>

namespace {

std::shared_ptr<vHeadsetDriver> s_driver;

}  // namespace

void vHeadsetDriver::Connect(std::shared_ptr<vHeadsetDriver> driver) { s_driver = std::move(driver); }

void VOVR::GetHiddenAreaMesh(EEye eye, const ZUN::vVec2f*& points, uint32_t& count) {
  const auto mesh = s_driver ? s_driver->GetHiddenAreaMesh(eye) : std::span<const ZUN::vVec2f>();
  // Without a driver the span is default-made, so this gives null and the count below 0.
  points = mesh.data();
  count = static_cast<uint32_t>(mesh.size());
}

bool vGraphicsCore::GetTransformsHMD(vArray<VOVR::vOVRTransform>& transforms, double near, double far) {
  // Drivers append, so the last frame's views must go first; without a driver the array stays
  // empty.
  transforms.Clear();
  return s_driver && s_driver->GetTransforms(transforms, near, far);
}

void vGraphicsCore::SubmitHMD(vxRenderBatch* batch, const ZUN::vUInt128& key, const vArray<vStereoTexture>& textures,
                              handletd<vFrameBuffer> backBuffer) {
  if (s_driver && batch) s_driver->Submit(*batch, key, textures, backBuffer);
}
