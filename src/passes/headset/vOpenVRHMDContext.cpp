/*
 * Moves the root views with the headset: each update fetches the transforms, rewrites the latest
 * matrices of the views that they name, and then refreshes the transitions from the bases.
 */
#include "passes/headset/vOpenVRHMDContext.h"

#include "kernel/vProfiler.h"

vOpenVRHMDContext::vOpenVRHMDContext(const Matrix& trackingToWorld, const ZUN::vVec2d& projectionOffset,
                                     const ZUN::vVec2d& clipRange, uint8_t swapchainCount, uint8_t viewCount,
                                     bool result)
    : vPassThroughUnsafeContext(swapchainCount, viewCount),
      m_tracking(trackingToWorld),
      m_projectionOffset(projectionOffset),
      m_clipRange(clipRange),
      m_result(result) {}

bool vOpenVRHMDContext::UpdateRootViews() {
  VRENDER_PROFILE_SCOPE("OpenVR::WaitGetPoses");
  // Comes before the early returns, so the camera copies are set up again even if no poses arrive.
  InvalidateCameras();
  vArray<VOVR::vOVRTransform> transforms;
  if (!vGraphicsCore::GetTransformsHMD(transforms, m_clipRange.x, m_clipRange.y)) return false;

  const Matrix offset = Matrix::Translation({m_projectionOffset.x, m_projectionOffset.y, 0});
  for (const VOVR::vOVRTransform& transform : transforms) {
    BaseToLatest* root =
        transform.viewIndex < VOVR::vOVRTransform::kMaxViews ? GetRootViewMatrixData(transform.viewIndex) : nullptr;
    if (!root) continue;
    const std::optional<Matrix> view = m_tracking.ComputeView(transform);
    if (!view) return false;

    SetView(root->latest, *view);
    root->latest[kUnjitteredProjection] = transform.projection;
    // Applied after the projection, the offset is multiplied by w and survives the perspective
    // divide as a constant: 0.1 shifts the image by 0.1 in normalized coordinates at every depth.
    // The inverse below must include it.
    root->latest[kProjection] = transform.projection.Then(offset);
    root->latest[kProjectionInverse] = root->latest[kProjection].Inverse();
    root->UpdateTransition();
  }
  return m_result;
}
