/*
 * Shares one state group among all equal descriptions and records its states into a command once,
 * when it is built. CreateInstance looks the description up in a map ordered by DescOrder, which
 * compares blend, rasterizer and depth-stencil by pointer and the rectangles by their floats. The
 * map holds a reference, so groups live at least until ClearStateGroups.
 */
#include "core/vStateGroup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <tuple>

#include "core/states/FloatKey.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"
#include "kernel/vImmortal.h"

namespace {

// Works only for types made up of floats and nothing else, as every four bytes become one key. A
// viewport at -0.0 and one at 0.0 get the same key.
template <class Rectangle>
auto RectangleKey(const Rectangle& rectangle) {
  constexpr size_t kCount = sizeof(Rectangle) / sizeof(float);
  std::array<uint32_t, kCount> key;
  std::ranges::transform(std::bit_cast<std::array<float, kCount>>(rectangle), key.begin(), FloatKey);
  return key;
}

struct DescOrder {
  static auto Key(const vStateGroup::Desc& desc) {
    return std::tuple(desc.blend, desc.rasterizer, desc.depthStencil, desc.viewportEnabled, RectangleKey(desc.viewport),
                      desc.scissorEnabled, RectangleKey(desc.scissor));
  }

  bool operator()(const vStateGroup::Desc& a, const vStateGroup::Desc& b) const { return Key(a) < Key(b); }
};

auto& StateGroups() {
  static ZUN::vImmortal<std::map<vStateGroup::Desc, ZUN::vRefPtr<vStateGroup>, DescOrder>> s_StateGroups;
  return *s_StateGroups;
}

}  // namespace

ZUN::vRefPtr<vStateGroup> vStateGroup::CreateInstance(const Desc& desc) {
  // operator[] adds an empty entry for a new description, which the next line fills.
  ZUN::vRefPtr<vStateGroup>& group = StateGroups()[desc];
  if (!group) group = new vStateGroup(desc);
  return group;
}

// Groups still held elsewhere live on, but an equal description then gets a new group.
void vStateGroup::ClearStateGroups() { StateGroups().clear(); }

vStateGroup::vStateGroup(const Desc& desc)
    : m_blend(desc.blend), m_rasterizer(desc.rasterizer), m_depthStencil(desc.depthStencil) {
  vStateRecorder recorder;
  // A missing resource, or one without a handle, records nothing, so the group leaves that state
  // alone.
  if (m_blend && m_blend->GetRstHandle()) {
    recorder.SetBlendState({.state = m_blend->GetRstHandle(), .blendColor = {1.0f, 1.0f, 1.0f, 1.0f}});
  }
  if (m_rasterizer && m_rasterizer->GetRstHandle()) {
    recorder.SetRasterizerState({.state = m_rasterizer->GetRstHandle()});
  }
  if (m_depthStencil && m_depthStencil->GetRstHandle()) {
    recorder.SetDepthStencilState({.state = m_depthStencil->GetRstHandle()});
  }
  if (desc.viewportEnabled) recorder.SetViewports({.count = 1, .viewports = {desc.viewport}});
  if (desc.scissorEnabled) recorder.SetScissors({.count = 1, .scissors = {desc.scissor}});

  // A failure leaves the handle 0, which sets no state.
  vCmdGroupManager::CreateStateCommand(recorder, m_stateCommand);
}
