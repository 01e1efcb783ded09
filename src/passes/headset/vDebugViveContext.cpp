/*
 * Imitates a headset by shifting the root views sideways from their bases by fixed distances.
 */
#include "passes/headset/vDebugViveContext.h"

#include "passes/headset/TrackingSpace.h"

bool vDebugViveContext::UpdateRootViews() {
  constexpr std::array kShifts = {-4.0, 4.0, -8.0, 8.0};
  constexpr uint32_t kEyeCount = 2;
  const size_t count = GetRootViewsCount() >= kShifts.size() ? kShifts.size() : kEyeCount;
  for (uint32_t i = 0; i < count; ++i) {
    BaseToLatest* root = GetRootViewMatrixData(i);
    if (!root) continue;
    const Matrix& base = root->base[kView];
    Matrix view = root->latest[kView];
    // Starting from the base keeps repeated calls from adding up. Row 0 is the world's x axis in
    // view space, so a shift of -4 moves the eye by +4 along x.
    view.SetTranslation(base.GetTranslation() + base.GetRow(0).XYZ() * kShifts[i]);
    SetView(root->latest, view);
    root->UpdateTransition();
  }
  return m_result;
}
