#pragma once

#include <cstdint>

#include "graphics/vHandles.h"
#include "graphics/vStereoType.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vTMatrix44.h"
#include "kernel/vUInt128.h"

// What the engine asks of a head-mounted display. Every call goes to the connected vHeadsetDriver, and is harmless
// without one. Frame thread only, except for GetHiddenAreaMesh.

namespace VOVR {

enum class EEye : uint32_t { Left, Right };

/// One view of the headset. Lengths are those of its tracking space.
struct vOVRTransform {
  /// 0 and 1 are the left and the right eye; 2 and 3 are their high-resolution views, where there are any.
  static constexpr uint32_t kMaxViews = 4;

  ZUN::vMatrix44d headPose;      ///< head to tracking space
  ZUN::vMatrix44d eyeTransform;  ///< head to eye
  ZUN::vMatrix44d projection;
  uint32_t viewIndex = 0;
};

/// The triangles that cover what the lens never shows, as points from 0 to 1 with y up; `count` is of points. They are
/// valid while the driver is connected. Null and 0 when there are none.
VRENDER_API void GetHiddenAreaMesh(EEye eye, const ZUN::vVec2f*& points, uint32_t& count);

}  // namespace VOVR

/// One image of a frame for the headset. Without a colour texture it stands for nothing.
struct vStereoTexture {
  uint32_t highResolution = 0;
  vStereoType::Type eye = vStereoType::Mono;
  handletd<vTexture> color{};
  handletd<vTexture> depth{};  ///< optional

  bool operator==(const vStereoTexture&) const = default;
};

namespace vGraphicsCore {

/// Replaces `transforms` by the views of the coming frame, projected between the two distances. False while there is
/// no headset, or it cannot tell.
VRENDER_API bool GetTransformsHMD(vArray<VOVR::vOVRTransform>& transforms, double near, double far);

/// Shows the textures as they are at `key`. The array need not outlive the call. Some drivers want the frame's back
/// buffer as well.
VRENDER_API void SubmitHMD(vxRenderBatch* batch, const ZUN::vUInt128& key, const vArray<vStereoTexture>& textures,
                           handletd<vFrameBuffer> backBuffer = {});

}  // namespace vGraphicsCore
