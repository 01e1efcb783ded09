#pragma once

#include <array>
#include <memory>
#include <vector>

#include "graphics/vCaptureDescription.h"
#include "graphics/vHeadsetDriver.h"

/// A headset without hardware: the host moves its head, and reads back what it was given to show. Frame thread only.
class VRENDER_API vSimulatedHeadset final : public vHeadsetDriver {
 public:
  struct Desc {
    double eyeDistance = 0.064;
    // How far an eye sees to each side, at a distance of 1.
    double outerTangent = 1;
    double innerTangent = 1;  ///< towards the nose
    double verticalTangent = 1;
    /// Adds views 2 and 3, which see the central half of views 0 and 1.
    bool hasHighResolutionViews = false;
  };

  explicit vSimulatedHeadset(const Desc& desc);

  /// It starts switched on. While it is off it has no poses and no hidden area, and takes no images.
  void SwitchOn(bool on) { m_isOn = on; }
  /// Head to tracking space. The head looks down its -z axis.
  void SetHeadPose(const ZUN::vMatrix44d& pose) { m_headPose = pose; }
  /// The last image of one eye, as R8G8B8A8_UNORM; empty before the first. It arrives with the frame's commit.
  const vCapturedImage& GetImage(VOVR::EEye eye, bool highResolution = false) const;

  /// Fails unless 0 < `near` < `far`, both finite.
  bool GetTransforms(vArray<VOVR::vOVRTransform>& transforms, double near, double far) override;
  /// All that lies outside a rounded lens with a cut for the nose.
  std::span<const ZUN::vVec2f> GetHiddenAreaMesh(VOVR::EEye eye) const override;
  void Submit(vxRenderBatch& batch, const ZUN::vUInt128& key, std::span<const vStereoTexture> textures,
              handletd<vFrameBuffer> backBuffer) override;

 private:
  using Images = std::array<vCapturedImage, VOVR::vOVRTransform::kMaxViews>;  // by view index

  Desc m_desc;
  bool m_isOn = true;
  ZUN::vMatrix44d m_headPose = ZUN::vMatrix44d::kIdentity;
  std::array<std::vector<ZUN::vVec2f>, 2> m_hiddenAreas;
  std::shared_ptr<Images> m_images = std::make_shared<Images>();  // shared with the grabs under way
};
