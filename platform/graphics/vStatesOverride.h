#pragma once

#include "graphics/vBlendState.h"
#include "graphics/vDepthStencilState.h"
#include "graphics/vRasterizerState.h"
#include "kernel/vExport.h"

/// Fields that a draw lays over its states: those named in each `definedMask`, unless the state protects them.
struct vStatesOverride {
  struct Desc {
    vBlendState::Desc blend;
    vDepthStencilState::Desc depthStencil;
    vRasterizerState::Desc rasterizer;
  };
};

/// Combines two state descriptions field by field, and likewise within each stencil face and render target.
/// An all-zero base counts as the default state. A line width other than 0 and 1 counts as defined.
namespace vRasterizerStructs_Override {

/// Which fields are taken from the override.
enum class ValueResolveMode : uint32_t {
  Protected = 0,  ///< Those that it protects, whatever the base says.
  Defined = 1,    ///< Those that it defines, unless the base protects them.
};

/// Whose masks the result carries.
enum class MaskResolveMode : uint32_t { Base = 0, Override = 1, Merge = 2 };

VRENDER_API vBlendState::Desc Resolve(const vBlendState::Desc& base, const vBlendState::Desc& override,
                                      ValueResolveMode values, MaskResolveMode masks);
VRENDER_API vDepthStencilState::Desc Resolve(const vDepthStencilState::Desc& base,
                                             const vDepthStencilState::Desc& override, ValueResolveMode values,
                                             MaskResolveMode masks);
VRENDER_API vRasterizerState::Desc Resolve(const vRasterizerState::Desc& base, const vRasterizerState::Desc& override,
                                           ValueResolveMode values, MaskResolveMode masks);

}  // namespace vRasterizerStructs_Override
