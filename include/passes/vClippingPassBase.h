#pragma once

#include "passes/vMaterialAndStatesOverrideBehaviour.h"
#include "passes/vPassView.h"

/// Base of the two curve-clipping pass types: one unsorted view of the scene, two-sided and without a depth test.
class VRENDER_API vClippingPassBase : public vMaterialAndStatesOverrideBehaviour {
 protected:
  struct Header : vPassBase::Header {
    vPassView::Header view;
    uint32_t cameraIndex = 0;
  };

  vClippingPassBase() = default;

  /// The common keys, "ColorMode", "Filters", "RequiredFilters" and "CameraIndex".
  static void _ReadView(const vPassReadContext& context, Header& header);
  void _CreateView(const vPassCreationContext& context, const Header& header);

  vPassView m_view;
  uint32_t m_cameraIndex = 0;

 private:
  void _PushCullingPasses(vPushContext& context) const final;
};
