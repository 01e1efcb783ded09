/*
 * Adds creation and per-frame preparation to vTextPassBase, with the alignment as its only state.
 */
#pragma once

#include "passes/vTextPassBase.h"

/// "DrawText": draws one fixed label.
class VRENDER_API vPass_DrawText : public vTextPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  struct Header;

  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;

  // Not mutable, so the const _Prepare cannot change it between frames.
  vTextureText::Alignment m_alignment = vTextureText::Alignment::BottomLeft;
};
