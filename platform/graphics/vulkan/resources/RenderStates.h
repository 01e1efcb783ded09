#pragma once

#include <array>
#include <deque>

#include "graphics/vStatesOverride.h"

namespace gfx {

class Backend;

/// The state objects that a draw names. Of each kind: the one that won, and the next in priority.
struct StateSelection {
  std::array<handletd<vBlendState>, 2> blend{};
  std::array<handletd<vDepthStencilState>, 2> depthStencil{};
  std::array<handletd<vRasterizerState>, 2> rasterizer{};
  handletd<vStatesOverride> override{};
  std::array<float, 4> blendColor{};

  bool operator==(const StateSelection&) const = default;
};

/// The fixed-function state of a draw, ready to use: defaults, protected fields and the override are applied, every
/// enumerator is in range, and each of the eight render-target records holds for its attachment. Equal ones are one
/// object, which lives as long as the back-end, so its address may serve as a key.
struct RenderStates {
  vBlendState::Desc blend;
  vDepthStencilState::Desc depthStencil;
  vRasterizerState::Desc rasterizer;
  std::array<float, 4> blendConstants{};

  bool operator==(const RenderStates&) const = default;
};

class RenderStatesCache {
 public:
  /// A dead state counts as none.
  const RenderStates& Resolve(const Backend& backend, const StateSelection& selection);
  /// Makes the states ready to use.
  const RenderStates& Intern(RenderStates states);

 private:
  std::deque<RenderStates> m_states;
};

}  // namespace gfx
