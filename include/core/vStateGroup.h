#pragma once

#include "core/vBlendStateResource.h"
#include "core/vDepthStencilStateResource.h"
#include "core/vRasterizerStateResource.h"
#include "graphics/vStateCommands.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vRefPtr.h"
#include "kernel/vSmartPtr.h"

/// The fixed-function state of a draw, recorded once into a back-end state command.
///
/// Equal descriptions share one group, which a cache keeps alive until ClearStateGroups, so asking for it every frame
/// is cheap. Engine thread only.
class VRENDER_API vStateGroup : public ZUN::vRefPtrObject {
 public:
  struct Desc {
    /// Null leaves that state as it is.
    vBlendStateResource* blend = nullptr;
    vRasterizerStateResource* rasterizer = nullptr;
    vDepthStencilStateResource* depthStencil = nullptr;
    /// These two tell descriptions apart even while they are not enabled.
    vScissor scissor{};
    vViewport viewport{};
    bool viewportEnabled = false;
    bool scissorEnabled = false;
  };

  static ZUN::vRefPtr<vStateGroup> CreateInstance(const Desc& desc);
  /// Drops the cache's references. Groups that are held elsewhere stay valid.
  static void ClearStateGroups();

  vStateGroup() = default;

  /// The command belongs to the command-group manager and outlives the group.
  handletd<vRstState> GetRstState() const { return m_stateCommand; }

  vBlendStateResource* GetBlendStateResource() const { return m_blend.Get(); }
  vRasterizerStateResource* GetRasterizerStateResource() const { return m_rasterizer.Get(); }
  vDepthStencilStateResource* GetDepthStencilStateResource() const { return m_depthStencil.Get(); }

 private:
  explicit vStateGroup(const Desc& desc);

  handletd<vRstState> m_stateCommand{};
  ZUN::vSmartPtr<vBlendStateResource> m_blend;
  ZUN::vSmartPtr<vRasterizerStateResource> m_rasterizer;
  ZUN::vSmartPtr<vDepthStencilStateResource> m_depthStencil;
};
