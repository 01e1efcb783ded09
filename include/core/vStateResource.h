#pragma once

#include "core/vResource.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

/// What the blend, depth-stencil and rasterizer state resources share: each distinct description has one `Resource`,
/// which owns one back-end `State`.
///
/// The cache holds no reference. A resource lives while state groups, or other ZUN::vSmartPtr, refer to it.
/// Engine thread only.
template <class Resource, class State>
class VRENDER_API vStateResource : public vResource {
 public:
  using Desc = typename State::Desc;

  /// The resource of that description, created on the first request. No reference is taken for the caller.
  static Resource* CreateInstance(Desc desc);

  /// Empties the cache. Resources that are referenced stay valid; those that never were are destroyed.
  static void ClearMap();

  ~vStateResource() override;

  const Desc& GetDesc() const { return m_desc; }
  handletd<State> GetRstHandle() const { return m_handle; }

 protected:
  explicit vStateResource(const Desc& desc);

 private:
  Desc m_desc;
  handletd<State> m_handle{};
};
