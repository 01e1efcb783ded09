#pragma once

#include "passes/vPassBase.h"
#include "passes/vPassView.h"

/// "CreateBVH": has the scene's nodes pushed into the acceleration structure that "AS" names, and builds it.
/// On a device without ray tracing it says so once and does nothing.
class VRENDER_API vPass_CreateBVH : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _PushCullingPasses(vPushContext& context) const override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  vPassView m_view;
  uint32_t m_structure = 0;  // a name id
  bool m_requireRTMaterial = false;
  bool m_isSupported = false;
};
