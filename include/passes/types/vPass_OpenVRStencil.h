#pragma once

#include "core/vStateGroup.h"
#include "kernel/vSmartPtr.h"
#include "passes/vPassBase.h"
#include "scene/vMaterial.h"
#include "scene/vPrimitive.h"

/// "OpenVRStencil": draws the part of an eye's image that the lens hides with the effect "StencilTag", so that later
/// passes can skip it. It asks the headset once, when it is created; if there is none then, it never does anything.
class VRENDER_API vPass_OpenVRStencil : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  vPrimitive m_mesh;
  ZUN::vSmartPtr<vMaterial> m_material;  // null while there is nothing to draw
  ZUN::vRefPtr<vStateGroup> m_states;
};
