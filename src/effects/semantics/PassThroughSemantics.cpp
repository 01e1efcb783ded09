/*
 * Creates the objects that later fill constant buffers from a pass-through context. Registration
 * hands four creation functions to the semantic manager by name, and each turns the current
 * context into an updater built from camera indices, a swapchain id and the context's pass-through
 * data. A null result means either that the context does not qualify or that the allocation
 * failed.
 */
#include "effects/semantics/PassThroughSemantics.h"

#include <algorithm>
#include <new>

#include "effects/vSemanticContext.h"
#include "effects/vSemanticManager.h"
#include "frame/vOcclusionSystem.h"
#include "passes/vPassThroughFactory.h"
#include "scene/vCamera.h"
#include "vPassThroughUpdaters.h"

namespace semantics {
namespace {

constexpr int8_t kAnyView = vPassThroughFactory::kAnyView;

/// The headset's view that a camera stands for.
int8_t GetViewSelector(const vCamera& camera) {
  using enum vCamera::E3DStereoType;
  const vCamera::E3DStereoType type = camera.GetStereoType();
  // The subtraction below makes views zero-based, so Left gives 0 and the enumerator after it
  // gives 1. It relies on the view types running without gaps from Left to FourthView.
  if (type == Mono || type > FourthView) return kAnyView;
  return static_cast<int8_t>(static_cast<int>(type) - static_cast<int>(Left));
}

vConstantBufferUpdater* CreateCameraUpdater(const vSemanticContext& context, const vDynamicCBDesc& buffer) {
  uint32_t camera = 0;
  int8_t eye = kAnyView;
  // Must come first: the lines below dereference the context's camera and pass-through context
  // without testing them.
  if (!vPassThroughFactory::IsInPassThroughMode(context, camera, eye)) return nullptr;
  return new (std::nothrow)
      vPassThroughCameraUpdater(camera, context.camera->GetSwapchainId(), eye, GetViewSelector(*context.camera),
                                *context.passThroughContext, buffer);
}

template <class Updater>
vConstantBufferUpdater* CreateUpdater(const vSemanticContext& context, const vDynamicCBDesc&) {
  uint32_t camera = 0;
  int8_t eye = kAnyView;
  if (!vPassThroughFactory::IsInPassThroughMode(context, camera, eye)) return nullptr;
  return new (std::nothrow) Updater(camera, context.camera->GetSwapchainId(), eye, *context.passThroughContext);
}

vConstantBufferUpdater* CreateOcclusionCameraUpdater(const vSemanticContext& context, const vDynamicCBDesc&) {
  if (!context.passThroughContext || !context.camera || !context.cameras) return nullptr;
  const vArray<vCamera*>& cameras = *context.cameras;
  const auto indexOf = [&](const vCamera* camera) {
    // A null camera and one that is not in the list both give the count. With three cameras, valid
    // indices are 0 to 2 and 3 means absent, which is what the test below refuses.
    return camera ? static_cast<uint32_t>(std::ranges::find(cameras, camera) - cameras.begin()) : cameras.Count();
  };
  const auto [first, second] = vOcclusionSystem::GetCameras(context.occlusionContext);
  const uint32_t from = indexOf(first), to = indexOf(second);
  if (from == cameras.Count() || to == cameras.Count()) return nullptr;
  return new (std::nothrow) vPassThroughOcclusionCameraUpdater(from, to, context.camera->GetSwapchainId(), kAnyView,
                                                               *context.passThroughContext);
}

}  // namespace

void RegisterPassThroughSemantics() {
  const auto add = vSemanticManager::RegisterRasterizerSemantic;
  add("PassThroughCameraUpdater", CreateCameraUpdater);
  add("PassThroughTransitionUpdater", CreateUpdater<vPassThroughTransitionUpdater>);
  add("PassThroughOcclusionWorldView", CreateUpdater<vPassThroughOcclusionWorldViewUpdater>);
  add("PassThroughOcclusionCamera", CreateOcclusionCameraUpdater);
}

}  // namespace semantics
