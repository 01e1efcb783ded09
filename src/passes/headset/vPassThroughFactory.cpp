/*
 * Creates the pass-through contexts and fills them from scene cameras. PushContextCameras copies a
 * list of cameras into an empty context, DeclareRootView adds root views and seeds them from a
 * sensor camera, and IsInPassThroughMode tells which camera and eye an effect is drawn for. The
 * factories for camera views sit in one registry, which is read while cameras are pushed, so they
 * must be registered before that.
 */
#include "passes/vPassThroughFactory.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "effects/vSemanticContext.h"
#include "passes/headset/vDebugViveContext.h"
#include "passes/headset/vOpenVRHMDContext.h"
#include "scene/vCamera.h"

namespace {

using Context = vPassThroughContext;

// Has no swapchains and no views. Its Inactive kind makes IsInPassThroughMode return false, so
// callers can hold this context instead of a null pointer.
class vNullPassThroughContext final : public Context {
 public:
  vNullPassThroughContext() : Context(0, 0) {}

  bool UpdateRootViews() override { return false; }
  Kind GetPassThroughKind() const override { return Kind::Inactive; }
};

// Being local to the function, the map is constructed at its first use, so even static
// initializers can register factories.
auto& CameraViewsRegistry() {
  static std::unordered_map<uint32_t, vPassThroughFactory::CameraViewsFactory> s_factories;
  return s_factories;
}

std::unique_ptr<Context::CameraViewsUpdater> CreateViewsUpdater(const Context& context, const vCamera& camera) {
  const vCameraBuildData* data = camera.GetBuildData();
  if (!data) return nullptr;
  const auto found = CameraViewsRegistry().find(data->semanticId);
  // A camera whose id has no factory, or a null one, gets no updater, just like a camera without
  // build data.
  return found != CameraViewsRegistry().end() && found->second ? found->second(context, *data) : nullptr;
}

// Compares bits, not numbers: a NaN equals itself and does not look like a change on each call,
// while 0.0 and -0.0 differ.
bool HaveSameBytes(const Context::Matrix& a, const Context::Matrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::shared_ptr<Context> vPassThroughFactory::CreateOpenVRHMDContext(const ZUN::vMatrix44d& trackingToWorld,
                                                                     const ZUN::vVec2d& projectionOffset,
                                                                     const ZUN::vVec2d& clipRange,
                                                                     uint8_t swapchainCount, uint8_t viewCount,
                                                                     bool result) {
  return std::make_shared<vOpenVRHMDContext>(trackingToWorld, projectionOffset, clipRange, swapchainCount, viewCount,
                                             result);
}

std::shared_ptr<Context> vPassThroughFactory::CreateDebugViveContext(uint32_t swapchainCount, uint32_t viewCount,
                                                                     bool result) {
  return std::make_shared<vDebugViveContext>(static_cast<uint8_t>(swapchainCount), static_cast<uint8_t>(viewCount),
                                             result);
}

void vPassThroughFactory::ConfigureMatrixSet(Context::MatrixSet& set, const vCamera& camera) {
  set[Context::kView] = camera.GetViewMatrix();
  set[Context::kViewInverse] = camera.GetInvViewMatrix();
  set[Context::kViewInverseTranspose] = camera.GetInvViewMatrix().Transposed();
  set[Context::kProjection] = camera.GetProjMatrix();
  set[Context::kProjectionInverse] = camera.GetProjMatrix().Inverse();
  set[Context::kUnjitteredProjection] = camera.GetUnjitteredProjMatrix();
}

// Gives the camera as its place in context.cameras. When the result is false, eye is untouched,
// but camera may have been set already.
bool vPassThroughFactory::IsInPassThroughMode(const vSemanticContext& context, uint32_t& camera, int8_t& eye) {
  if (!context.passThroughContext || !context.camera || !context.cameras) return false;
  const auto found = std::ranges::find(*context.cameras, context.camera);
  if (found == context.cameras->end()) return false;
  camera = static_cast<uint32_t>(found - context.cameras->begin());

  switch (context.passThroughContext->GetPassThroughKind()) {
    case Context::Kind::SingleView: eye = 0; return true;
    // With several views the eye is left open as kAnyView; a single view can only be 0.
    case Context::Kind::PerView: eye = context.passThroughContext->GetViewCount() == 1 ? 0 : kAnyView; return true;
    default: return false;
  }
}

// The first factory for an id stays. A second one is ignored, and the result is then false.
bool vPassThroughFactory::RegisterCameraViewsSemantic(uint32_t id, CameraViewsFactory factory) {
  return CameraViewsRegistry().try_emplace(id, factory).second;
}

std::shared_ptr<Context> GetNullPassThroughContext() {
  static const auto s_context = std::make_shared<vNullPassThroughContext>();
  return s_context;
}

bool DeclareRootView(Context& context, uint32_t camera, uint32_t swapchain, uint32_t view, const vCamera& sensor,
                     bool seed) {
  const int32_t index = context.PushRootView(camera, swapchain, view);
  if (index < 0) return false;
  // Without seeding, the new root view's matrices are left to the caller.
  if (!seed) return true;

  Context::BaseToLatest& root = *context.GetRootViewMatrixData(index);
  // Seeds only when the sensor differs from the stored base. Otherwise the latest matrices would
  // be thrown back to the base at each declaration, and what UpdateRootViews wrote would be lost.
  if (!HaveSameBytes(sensor.GetViewMatrix(), root.base[Context::kView]) ||
      !HaveSameBytes(sensor.GetProjMatrix(), root.base[Context::kProjection])) {
    vPassThroughFactory::ConfigureMatrixSet(root.base, sensor);
    root.latest = root.base;
  }
  return true;
}

bool PushContextCameras(Context& context, const vArray<vCamera*>& cameras) {
  // Camera i of the list must become camera i of the context, which holds only if the context
  // starts empty.
  if (context.GetCamerasCount() != 0 || cameras.IsEmpty()) return false;
  for (uint32_t i = 0; i < cameras.Count(); ++i) {
    const vCamera* camera = cameras[i];
    if (!camera) return false;
    const uint32_t parent = camera->GetFatherIndex();
    // A father index outside the list makes the camera its own parent: of three cameras, number 1
    // with father 3 gets parent 1.
    context.PushCamera(CreateViewsUpdater(context, *camera), parent < cameras.Count() ? parent : i);
    for (Context::BaseToLatest& view : context.GetCameraViews(i)) {
      vPassThroughFactory::ConfigureMatrixSet(view.base, *camera);
      view.latest = view.base;
      // Latest equals base at this point, so the transition between them is the identity.
      view.transition = Context::kIdentitySet;
    }
  }
  return true;
}
