/*
 * Gives equal descriptions of blend, depth-stencil and rasterizer state the same resource, and so
 * the same back-end object. Kind supplies the back-end calls and the key for each, CreateInstance
 * finds or builds the resource by that key, and the destructor takes it out again. The cache holds
 * plain pointers without a reference, so it does not keep anything alive.
 */
#include "core/vStateResource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <tuple>
#include <utility>

#include "core/states/FloatKey.h"
#include "core/vBlendStateResource.h"
#include "core/vDepthStencilStateResource.h"
#include "core/vRasterizerStateResource.h"
#include "graphics/vGraphicsCore.h"
#include "kernel/vImmortal.h"

namespace {

/// What differs between the three kinds: the back-end's calls, and which members tell two descriptions apart.
template <class State>
struct Kind;

// A member left out of a key would let two descriptions that differ in it share one state object.
template <>
struct Kind<vBlendState> {
  static constexpr auto kCreate = vGraphicsCore::CreateBlendState;
  static constexpr auto kDelete = vGraphicsCore::DeleteBlendState;

  static auto Key(const vBlendState::RenderTarget& target) {
    return std::tuple(target.colorWriteMask, target.blendEnable, target.logicOpEnable, target.colorSrcFactor,
                      target.colorDstFactor, target.colorOp, target.alphaSrcFactor, target.alphaDstFactor,
                      target.alphaOp, target.logicOp, target.protectedMask, target.definedMask);
  }

  static auto Key(const vBlendState::Desc& desc) {
    std::array<decltype(Key(desc.renderTargets[0])), vBlendState::kMaxRenderTargets> targets{};
    // Only targets in use enter the key; the rest stay zeroed. With a count of 1, leftover values
    // in the second target do not lead to a second state object. The minimum keeps a count above
    // the array's size from running past its end.
    for (size_t i = 0; i < std::min<size_t>(desc.renderTargetCount, targets.size()); ++i) {
      targets[i] = Key(desc.renderTargets[i]);
    }
    return std::tuple(desc.renderTargetCount, desc.alphaToCoverage, desc.separateBlend, targets, desc.protectedMask,
                      desc.definedMask);
  }
};

template <>
struct Kind<vDepthStencilState> {
  static constexpr auto kCreate = vGraphicsCore::CreateDepthStencilState;
  static constexpr auto kDelete = vGraphicsCore::DeleteDepthStencilState;

  static auto Key(const vDepthStencilState::Face& face) {
    return std::tuple(face.writeMask, face.stencilFailOp, face.depthFailOp, face.passOp, face.func, face.protectedMask,
                      face.definedMask);
  }

  static auto Key(const vDepthStencilState::Desc& desc) {
    return std::tuple(desc.depthTest, desc.depthWrite, desc.depthFunc, desc.stencilTest, desc.stencilReadMask,
                      Key(desc.frontFace), Key(desc.backFace), desc.stencilRef, desc.protectedMask);
  }
};

template <>
struct Kind<vRasterizerState> {
  static constexpr auto kCreate = vGraphicsCore::CreateRasterizerState;
  static constexpr auto kDelete = vGraphicsCore::DeleteRasterizerState;

  // The description has no padding.
  static auto Key(vRasterizerState::Desc desc) {
    // The description came by value, so the caller's floats stay untouched. A depthBias of -0.0
    // has the bits 0x80000000 and becomes 0, the same as 0.0; other values keep their bits.
    for (float* value : {&desc.depthBias, &desc.depthBiasClamp, &desc.depthSlopeFactor, &desc.lineWidth}) {
      *value = std::bit_cast<float>(FloatKey(*value));
    }
    return std::bit_cast<std::array<uint32_t, sizeof desc / sizeof(uint32_t)>>(desc);
  }
};

// Immortal, because resources that static objects hold still look here when they die.
template <class State>
auto& Cache() {
  static ZUN::vImmortal<std::map<decltype(Kind<State>::Key(typename State::Desc())), vResource*>> s_states;
  return *s_states;
}

}  // namespace

// The result may have no reference yet. Until the caller takes one, a ClearMap would destroy it.
template <class Resource, class State>
Resource* vStateResource<Resource, State>::CreateInstance(Desc desc) {
  vResource*& resource = Cache<State>()[Kind<State>::Key(desc)];
  if (!resource) resource = new Resource(desc);
  return static_cast<Resource*>(resource);
}

template <class Resource, class State>
void vStateResource<Resource, State>::ClearMap() {
  // The cache is emptied first and the old map walked as a local. The destructors called from here
  // then find no entry of their own, and so erase nothing from the map under the loop.
  for (const auto& [key, resource] : std::exchange(Cache<State>(), {})) {
    // Resources in use are left to their holders and go when the last reference does.
    if (resource->GetReferenceCount() == 0) resource->Destroy();
  }
}

template <class Resource, class State>
vStateResource<Resource, State>::vStateResource(const Desc& desc) : m_desc(desc) {
  Kind<State>::kCreate(nullptr, desc, &m_handle);
}

template <class Resource, class State>
vStateResource<Resource, State>::~vStateResource() {
  if (m_handle) Kind<State>::kDelete(nullptr, m_handle);

  // Since a ClearMap, the description may belong to a newer resource.
  auto& cache = Cache<State>();
  const auto entry = cache.find(Kind<State>::Key(m_desc));
  // Without the comparison, an older resource dying late would drop the entry of its successor,
  // and the next request would build a duplicate.
  if (entry != cache.end() && entry->second == this) cache.erase(entry);
}

// The member templates are defined in this source file, so each kind needs its line here to link,
// along with a Kind of its own.
template class vStateResource<vBlendStateResource, vBlendState>;
template class vStateResource<vDepthStencilStateResource, vDepthStencilState>;
template class vStateResource<vRasterizerStateResource, vRasterizerState>;
