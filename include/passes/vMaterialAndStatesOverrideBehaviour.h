#pragma once

#include "core/vStateGroup.h"
#include "passes/vPassBase.h"

/// The description of a group of the given states. A null one is left as the material has it.
VRENDER_API vStateGroup::Desc MakeStateGroupDesc(const vBlendState::Desc* blend,
                                                 const vRasterizerState::Desc* rasterizer,
                                                 const vDepthStencilState::Desc* depthStencil);

/// Base of the pass types that take "PassStates": render states of a scene effect, laid over those of what they draw.
class VRENDER_API vMaterialAndStatesOverrideBehaviour : public vPassBase {
 public:
  /// Each state counts only with its bit in `flags`.
  struct Header : vPassBase::Header {
    vBlendState::Desc blend;
    vRasterizerState::Desc rasterizer;
    vDepthStencilState::Desc depthStencil;
  };

 protected:
  vMaterialAndStatesOverrideBehaviour() = default;

  /// Loads the effect. A state that the effect's pass does not name is not overridden.
  static void _ReadStatesOverride(const vPassReadContext& context, Header& header);
  /// "LineWidth" and the three "LineStipple" keys. They modify the rasterizer state that _ReadStatesOverride found,
  /// and do nothing without one.
  static void _ReadLineModifiers(const vPassReadContext& context, Header& header);
  void _CreateStatesOverride(const Header& header);
  /// Replaces the state group.
  void _SetStateGroup(const vStateGroup::Desc& desc);

  // All zero where nothing is overridden.
  vBlendState::Desc m_blend;
  vRasterizerState::Desc m_rasterizer;
  vDepthStencilState::Desc m_depthStencil;
  handletd<vRstState> m_stateGroupId;

 private:
  ZUN::vRefPtr<vStateGroup> m_stateGroup;
};
