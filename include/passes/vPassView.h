#pragma once

#include <bitset>
#include <string>

#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "passes/vLayerConfig.h"

class vShaderOptions;
struct vCullingPass;
struct vExecuteContext;
struct vPassCreationContext;
struct vPassReadContext;

/// Which objects of the scene a pass takes, and with which shader options. A member of the pass types that declare a
/// view of the scene.
struct VRENDER_API vPassView {
  /// Its share of the pass's header.
  struct Header {
    vPoolList shaderOptions;
    vPoolList filters;
    vPoolList requiredFilters;
  };

  /// "ShaderOptions", "Filters" and "RequiredFilters".
  static void Read(const vPassReadContext& context, Header& header);
  void Create(const vPassCreationContext& context, const Header& header);

  /// Gives a culling pass the shader options and the two masks.
  void FillCullingPass(vCullingPass& cullingPass) const;
  /// Fills the pass description for the view being prepared. Without one the masks stay 0, and nothing is drawn.
  void FillPassDesc(vExecuteContext& context) const;
  /// Tells, at `where`, the options that nothing of the effects drawn reads, once the pass has drawn a material. At
  /// execution; one look at the pass's material table in the view's life.
  void TellUnreadOptions(const vExecuteContext& context, const std::string& where) const;

  handletd<vShaderOptions> shaderOptions;
  std::bitset<64> filterMask;
  std::bitset<64> requiredFilterMask;
  mutable bool isOptionsChecked = false;
};
