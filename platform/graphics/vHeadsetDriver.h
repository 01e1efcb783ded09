#pragma once

#include <memory>
#include <span>

#include "graphics/vHeadset.h"

/// What stands behind the calls of vHeadset.h. The only driver that comes with the engine is vSimulatedHeadset.
class VRENDER_API vHeadsetDriver {
 public:
  /// Makes `driver` the one headset; null leaves none, as at the start. Call it between frames, and before creating
  /// the pass-system runtimes that draw its hidden area.
  static void Connect(std::shared_ptr<vHeadsetDriver> driver);

  virtual ~vHeadsetDriver() = default;

  /// Appends one transform for each view. A driver may block here until its display wants the next frame.
  virtual bool GetTransforms(vArray<VOVR::vOVRTransform>& transforms, double near, double far) = 0;
  /// See VOVR::GetHiddenAreaMesh.
  virtual std::span<const ZUN::vVec2f> GetHiddenAreaMesh(VOVR::EEye eye) const = 0;
  /// Records, under `key`, whatever brings the textures to the display. `backBuffer` may be 0.
  virtual void Submit(vxRenderBatch& batch, const ZUN::vUInt128& key, std::span<const vStereoTexture> textures,
                      handletd<vFrameBuffer> backBuffer) = 0;
};
