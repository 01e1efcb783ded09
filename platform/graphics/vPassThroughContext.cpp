/*
 * Carries head poses newer than the recording to the cameras of a frame. ApplyOnFirstRender has
 * the subclass write the root views, shifts their history and marks the cameras' views stale.
 * GetUpdatedMatrixDataIndex then derives a stale view from its root when it is asked for, and its
 * index serves the matrix getters. Root views and cameras have to be pushed before that, since a
 * view is derived only from a declared root.
 */
#include "graphics/vPassThroughContext.h"

#include <algorithm>
#include <utility>

// Initialised at compile time, so objects with static storage may copy it whatever the order of
// their construction.
constinit const vPassThroughContext::MatrixSet vPassThroughContext::kIdentitySet = [] {
  MatrixSet set;
  set.fill(Matrix::Translation({0, 0, 0}));
  return set;
}();

// Goes back through the base and on through the latest. If the base view shifts x by -1 and the
// latest by -3, kView shifts by 1 - 3 = -2 and kViewInverse by 3 - 1 = 2. The stored inverses must
// match their matrices; only the unjittered projection has none and is inverted here.
void vPassThroughContext::BaseToLatest::UpdateTransition() {
  transition[kView] = base[kViewInverse].Then(latest[kView]);
  transition[kViewInverse] = latest[kViewInverse].Then(base[kView]);
  transition[kViewInverseTranspose] = transition[kViewInverse].Transposed();
  transition[kProjection] = base[kProjectionInverse].Then(latest[kProjection]);
  transition[kProjectionInverse] = latest[kProjectionInverse].Then(base[kProjection]);
  transition[kUnjitteredProjection] = base[kUnjitteredProjection].Inverse().Then(latest[kUnjitteredProjection]);
}

vPassThroughContext::vPassThroughContext(uint8_t swapchainCount, uint8_t viewCount)
    : m_swapchainCount(swapchainCount), m_viewCount(viewCount), m_roots(_GetViewsPerCamera()) {}

void vPassThroughContext::ApplyOnFirstRender() {
  UpdateRootViews();
  for (RootView& root : m_roots) {
    if (root.camera == kNoIndex) continue;
    // Read before `lastDrawn` is overwritten. With poses A then B, the first frame has A as
    // previous and latest, the second A and B. Each further call shifts this history again.
    root.previous = root.lastDrawn.value_or(root.matrices.latest);
    root.lastDrawn = root.matrices.latest;
  }
  InvalidateCameras();
}

void vPassThroughContext::InvalidateCameras() { m_isStale.assign(m_views.size(), true); }

uint32_t vPassThroughContext::_GetRootIndex(uint32_t swapchain, uint32_t view) const {
  constexpr uint32_t kEyeCount = 2;
  // With two views, swap chain 1 and view 0 give root 2. With four views, view 3 is root 3 in
  // every swap chain.
  return m_viewCount <= kEyeCount ? swapchain * m_viewCount + view : view;
}

int32_t vPassThroughContext::PushRootView(uint32_t camera, uint32_t swapchain, uint32_t view) {
  if (camera == kNoIndex || swapchain >= m_swapchainCount || view >= m_viewCount) return -1;
  const uint32_t index = _GetRootIndex(swapchain, view);
  // Only the owner changes; the matrices and history of a root declared earlier stay.
  m_roots[index].camera = camera;
  return static_cast<int32_t>(index);
}

uint32_t vPassThroughContext::GetRootViewsCount() const {
  return static_cast<uint32_t>(m_roots.size() - std::ranges::count(m_roots, kNoIndex, &RootView::camera));
}

vPassThroughContext::BaseToLatest* vPassThroughContext::GetRootViewMatrixData(uint32_t index) {
  return index < m_roots.size() && m_roots[index].camera != kNoIndex ? &m_roots[index].matrices : nullptr;
}

void vPassThroughContext::PushCamera(std::unique_ptr<CameraViewsUpdater> updater, uint32_t parent) {
  m_cameras.push_back({std::move(updater), parent});
  m_views.resize(m_cameras.size() * _GetViewsPerCamera());
  // New views start out as not stale, so what is seeded through GetCameraViews stands until the
  // next InvalidateCameras.
  m_isStale.resize(m_views.size(), false);
}

std::span<vPassThroughContext::BaseToLatest> vPassThroughContext::GetCameraViews(uint32_t camera) {
  if (camera >= m_cameras.size()) return {};
  // With two swap chains of two views, camera 2 has the four views from index 8.
  return std::span(m_views).subspan(size_t{camera} * _GetViewsPerCamera(), _GetViewsPerCamera());
}

const vPassThroughContext::RootView* vPassThroughContext::_FindRoot(uint32_t camera, uint32_t rootIndex) const {
  // Counted, because the chain of parents ends in a loop.
  for (size_t steps = 0; steps < m_cameras.size() && camera < m_cameras.size(); ++steps) {
    if (m_roots[rootIndex].camera == camera) return &m_roots[rootIndex];
    if (const auto owned = std::ranges::find(m_roots, camera, &RootView::camera); owned != m_roots.end())
      return &*owned;
    // A parent that is no known camera ends the walk at the loop's condition.
    camera = m_cameras[camera].parent;
  }
  return nullptr;
}

uint32_t vPassThroughContext::GetUpdatedMatrixDataIndex(uint32_t camera, uint32_t swapchain, uint32_t view) {
  if (camera >= m_cameras.size() || swapchain >= m_swapchainCount || view >= m_viewCount) return kNoIndex;
  const uint32_t index = camera * _GetViewsPerCamera() + swapchain * m_viewCount + view;
  if (!m_isStale[index]) return index;
  // Cleared before the search, so a camera without a root is not searched for again until the next
  // invalidation.
  m_isStale[index] = false;

  if (const RootView* root = _FindRoot(camera, _GetRootIndex(swapchain, view))) {
    BaseToLatest& matrices = m_views[index];
    if (CameraViewsUpdater* updater = m_cameras[camera].updater.get())
      updater->Update(root->matrices, matrices);
    else
      matrices.latest = root->matrices.latest;
    // Needed after either branch, as both change `latest` alone and the transition also depends on
    // the camera's own base.
    matrices.UpdateTransition();
  }
  return index;
}

const vPassThroughContext::BaseToLatest& vPassThroughContext::_GetView(uint32_t index) const {
  static const BaseToLatest kUnknown;
  // `kNoIndex` lands here too, so a failed lookup reads as identity matrices.
  return index < m_views.size() ? m_views[index] : kUnknown;
}

const vPassThroughContext::Matrix& vPassThroughContext::GetPreviousLatestMatrix(uint32_t rootView,
                                                                                EMatrixKind kind) const {
  return rootView < m_roots.size() ? m_roots[rootView].previous[kind] : Matrix::kIdentity;
}
