/*
 * Updaters that each write one value to the start of their destination, read from the context's
 * latest matrices at the time of the call.
 */
#include "vPassThroughUpdaters.h"

#include "passes/headset/BlockWriter.h"

using Context = vPassThroughContext;

void vPassThroughOcclusionCameraUpdater::Update(void* destination, uint32_t size, uint32_t view) {
  const uint32_t from = _GetDataIndex(m_camera, view), to = _GetDataIndex(m_toCamera, view);
  // Leads from the first camera's view space through the world into the second camera's view
  // space. If both cameras have the same view, this is the identity up to rounding.
  const Context::Matrix passage =
      m_context->GetLatestMatrix(from, Context::kViewInverse).Then(m_context->GetLatestMatrix(to, Context::kView));
  BlockWriter(destination, size).Write(ZUN::vMatrix44f(passage));
}

void vPassThroughOcclusionWorldViewUpdater::Update(void* destination, uint32_t size, uint32_t view) {
  BlockWriter(destination, size).Write(m_context->GetLatestMatrix(_GetDataIndex(m_camera, view), Context::kView));
}

void vPassThroughTransitionUpdater::Update(void* destination, uint32_t size, uint32_t view) {
  BlockWriter(destination, size).Write(ViewTransition(*m_context, _GetDataIndex(m_camera, view)));
}
