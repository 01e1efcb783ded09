#pragma once

#include <array>

#include "kernel/vSmartPtr.h"
#include "kernel/vTMatrix44.h"
#include "passes/vPassBase.h"
#include "scene/vPrimitive.h"

class vMaterial;

/// "DebugShadows": draws the frusta that the request's options list as coloured boxes, seen from its first camera, with
/// the material "DebugShadows_Quad". The boxes are built anew every frame.
class VRENDER_API vPass_DebugShadows : public vPassBase {
 public:
  /// Further items of `vRequestOptions::debugFrusta` are left out.
  static constexpr uint32_t kMaxFrusta = 8;

  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _PushCullingPasses(vPushContext& context) const override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  void _AddBox(const ZUN::vMatrix44d& view, const ZUN::vMatrix44d& projection, const ZUN::vVec3f& color) const;

  ZUN::vSmartPtr<vMaterial> m_material;
  mutable std::array<vPrimitive, kMaxFrusta + 1> m_boxes;  // with the main camera's
  mutable uint32_t m_boxCount = 0;
};
