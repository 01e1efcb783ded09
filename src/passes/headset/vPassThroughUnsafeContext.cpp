/*
 * Gives code that expects a vCamera its own copies, set to the matrices of one view.
 * SetPushContext creates a set of copies for each pair of swapchain and view, GetSemanticContext
 * sets up a copy when it is first asked for, and InvalidateCameras makes that happen again.
 */
#include "passes/vPassThroughUnsafeContext.h"

#include "frame/vPushContext.h"

vPassThroughUnsafeContext::vPassThroughUnsafeContext(uint8_t swapchainCount, uint8_t viewCount)
    : vPassThroughContext(swapchainCount, viewCount), m_records(size_t{swapchainCount} * viewCount) {}

void vPassThroughUnsafeContext::InvalidateCameras() {
  vPassThroughContext::InvalidateCameras();
  for (Record& record : m_records)
    for (CameraCopy& copy : record.copies) copy.isSetUp = false;
}

void vPassThroughUnsafeContext::SetPushContext(const vPushContext* context) {
  if (!context) return;
  vSemanticContext::CreateFromPushContext(*context, m_semantics);
  for (Record& record : m_records) {
    record = {};
    for (uint32_t i = 0; i < context->cameras.Count(); ++i) {
      const ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
      if (!camera || !record.cameras.Append(camera.Get())) break;
      // The copies hold the references, and record.cameras lists the same cameras at the same
      // indices.
      record.copies.push_back({camera});
    }
  }
}

const vSemanticContext& vPassThroughUnsafeContext::GetSemanticContext(uint32_t camera, uint32_t swapchain,
                                                                      uint32_t view) {
  // Cleared first, so that an index out of range returns a context without a camera. The result
  // refers to one shared object, which the next call changes.
  m_semantics.camera = nullptr;
  if (swapchain >= GetSwapchainCount() || view >= GetViewCount()) return m_semantics;
  // Views of a swapchain lie together: with two views, swapchain 1 and view 0 give record 2.
  Record& record = m_records[swapchain * GetViewCount() + view];
  m_semantics.cameras = &record.cameras;
  if (camera >= record.copies.size()) return m_semantics;

  CameraCopy& copy = record.copies[camera];
  if (!copy.isSetUp) {
    const uint32_t index = GetUpdatedMatrixDataIndex(camera, swapchain, view);
    copy.camera->SetViewAndProjMatrix(GetLatestMatrix(index, kView), GetLatestMatrix(index, kProjection));
    copy.isSetUp = true;
  }
  m_semantics.camera = copy.camera.Get();
  return m_semantics;
}
