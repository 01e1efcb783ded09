#pragma once

#include "passes/vPassBase.h"
#include "passes/vRenderWindow.h"

/// "OpenVRMirror": shows the centre of an eye's image in a desktop window. Passes with one "Feedback" share a window,
/// whose vRenderWindow key is that resource's id.
class VRENDER_API vPass_OpenVRMirror : public vPassBase {
 public:
  ~vPass_OpenVRMirror() override;

  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_left = 0;
  uint32_t m_feedback = 0;
  bool m_isSLI = false;
  vRenderWindow::Handle m_window;
};
