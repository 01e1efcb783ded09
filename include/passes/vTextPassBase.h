#pragma once

#include "passes/vPassBase.h"
#include "scene/vTextureText.h"

/// Base of the pass types that draw labels with the material "DrawText". They add the labels and prepare them.
class VRENDER_API vTextPassBase : public vPassBase {
 public:
  struct Header : vPassBase::Header {
    uint32_t fontAtlas = 0;  ///< name id
  };

 protected:
  vTextPassBase() = default;

  /// The common keys, "ColorMode" and "FontAtlas".
  static void _ReadText(const vPassReadContext& context, Header& header);
  /// The common part, the frame buffer and the text object, which takes no label if the font could not be loaded.
  void _CreateText(const vPassCreationContext& context, const Header& header);
  /// Gives the text the render buffer's size. Call it before aligning labels.
  void _UpdateViewport(const vExecuteContext& context) const;

  ZUN::vSmartPtr<vTextureText> m_text;  // null for a pass without a header

 private:
  void _ExecutePass(const vExecuteContext& context) const override;
};
