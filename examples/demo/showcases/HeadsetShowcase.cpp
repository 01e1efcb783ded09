#include "demo/showcases/HeadsetShowcase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/vRasterizerManager.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vProfiler.h"
#include "passes/vRenderWindow.h"

namespace example {
namespace {

using ZUN::vMatrix44d;

// As in showcases/headset/layers.json.
constexpr size_t kSkipMirrorBit = 0;
constexpr char kMirroredImage[] = "LeftEye";

/// The viewer is so large that the subject's radius is this many of the headset's metres: a model on a desk.
constexpr double kSubjectMetres = 0.3;
constexpr double kViewingMetres = 0.64;

}  // namespace

HeadsetShowcase::~HeadsetShowcase() {
  vHeadsetDriver::Connect(nullptr);
  vRasterizerManager::s_SLIVR = 0;
}

void HeadsetShowcase::BuildScene(Stage& stage, const Options& options) {
  Showcase::BuildScene(stage, options);
  constexpr double kNarrowerTangent = 0.66;
  const double aspect = stage.width / 2.0 / stage.height;
  const double horizontal = kNarrowerTangent * std::max(aspect, 1.0);
  m_headset = std::make_shared<vSimulatedHeadset>(vSimulatedHeadset::Desc{
      .outerTangent = horizontal, .innerTangent = horizontal, .verticalTangent = horizontal / aspect});
  vHeadsetDriver::Connect(m_headset);
  vRasterizerManager::s_SLIVR = 1;  // constants blocks for each eye

  m_sways = options.window;
  stage.options.skipMask[kSkipMirrorBit] = !options.window;
}

void HeadsetShowcase::PrepareFrame(Stage& stage, vRenderRequest& request) {
  for (const vCamera::E3DStereoType type : {vCamera::E3DStereoType::Left, vCamera::E3DStereoType::Right}) {
    const ZUN::vRefPtr<vCamera> eye = vCamera::CreateInstance();
    eye->SetStereoType(type);
    eye->SetFatherIndex(0);
    request.cameras.Append(eye);
  }

  // The subject is the origin of the tracking space. The pose pass takes the scale out, so it is set every frame.
  const double scale = stage.subject.radius / kSubjectMetres;
  vMatrix44d placement = stage.camera->GetInvViewMatrix();
  placement.SetTranslation(ZUN::vVec3d(stage.subject.center));
  stage.options.trackingToWorld = vMatrix44d::Scaling({scale, scale, scale}).Then(placement);

  const double angle = m_sways ? 0.3 * std::sin(ZUN::GetTime() / 2000) : 0;
  m_headset->SetHeadPose(
      vMatrix44d::Translation({0, 0, kViewingMetres}).Then(vMatrix44d::Rotation(ZUN::vVec3d::kAxisY, angle)));
}

void HeadsetShowcase::Report() const {
  const vCapturedImage& left = m_headset->GetImage(VOVR::EEye::Left);
  std::printf("eyes:   %u x %u each, on the simulated headset\n", left.width, left.height);
}

bool HeadsetShowcase::IsWindowOpen() const {
  const uint32_t key = ZUN::HashName(kMirroredImage);
  vRenderWindow::Handle mirror;
  vRenderWindow::Acquire(key, mirror);
  const bool isShown = vRenderWindow::IsShown(mirror);
  vRenderWindow::Release(key);
  return isShown;
}

}  // namespace example
