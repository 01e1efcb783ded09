#pragma once

#include <cstdint>
#include <vector>

#include "kernel/vEnumRegistry.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vString.h"
#include "kernel/vTVec.h"
#include "scene/vPrimitive.h"

class vMaterial;
class vShaderOptions;
struct vExecuteContext;

/// Short lines of text over the picture, from a bitmap font of 16 by 16 cells. Positions run from 0 to 1 with y up.
///
/// A pass owns it: it calls Init once and adds its labels; then, in each frame, it edits them, and calls Prepare and
/// Draw from its own two steps. Frame thread only.
class VRENDER_API vTextureText : public ZUN::vSmartPtrObject {
 public:
  /// A longer text is cut.
  static constexpr uint32_t kMaxGlyphs = 128;

  /// The corner of a label that lies at its anchor.
  enum class Alignment : uint32_t { TopLeft = 0, BottomLeft = 1, TopRight = 2, BottomRight = 3 };

  struct Label {
    ZUN::vString text;              ///< one glyph to each byte
    ZUN::vTVec2<float> position{};  ///< of the bottom left corner
    float scale = 0;                ///< at 1, a texel of the atlas covers a pixel
    ZUN::vTVec4<float> color{};
    ZUN::vTVec4<float> backgroundColor{};
    ZUN::vTVec2<float> anchor{};  ///< for SetAlignment
  };

  /// The labels' materials are prepared with these options.
  explicit vTextureText(handletd<vShaderOptions> options) : m_options(options) {}

  /// Loads the material and gives it the texture "fontAtlas.dds", whatever `atlasId` is. Sizes are in pixels.
  bool Init(uint32_t atlasId, const char* materialName, float viewportWidth, float viewportHeight, float atlasWidth,
            float atlasHeight);
  void SetViewportSize(const ZUN::vTVec2<float>& size) { m_viewportSize = size; }

  /// False, and nothing is added, unless Init has succeeded.
  bool AddText(const Label& label);
  /// For editing, until the next Prepare or AddText. Null past the last label.
  Label* GetText(uint32_t index);
  /// Positions a label against its anchor. Its width counts every character, also those that are cut. An unknown
  /// alignment leaves it where it is. False past the last label.
  bool SetAlignment(uint32_t index, Alignment alignment);

  void Prepare(vExecuteContext& context);
  /// Into the frame buffer that is bound.
  void Draw(const vExecuteContext& context) const;

 private:
  struct Line {
    Label label;
    ZUN::vSmartPtr<vMaterial> material;
    vPrimitive glyphs;
  };

  void _PrepareMaterial(vExecuteContext& context, const Line& line) const;

  ZUN::vTVec2<float> m_viewportSize{};
  ZUN::vTVec2<float> m_atlasSize{};
  ZUN::vSmartPtr<vMaterial> m_fontMaterial;
  std::vector<Line> m_lines;
  bool m_isDirty = true;  // the glyphs must be written again
  handletd<vShaderOptions> m_options;
};

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vTextureText::Alignment>& names);
