#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vSmartPtr.h"
#include "passes/vPassBase.h"
#include "passes/vPassFilters.h"
#include "passes/vPassParameters.h"
#include "passes/vPassRuntimeResource.h"
#include "scene/vMaterialTableCache.h"

struct vPassSystemDesc;
struct vRenderBuffer;

/// A pass-system description made live for one render buffer: its passes, its own resources and its material tables.
///
/// The host holds it through ZUN::vSmartPtr and names it in render requests. Creation, Update and destruction take the
/// pass resource manager's lock, and so wait for a running frame; the rest is for the frame thread or between frames.
class VRENDER_API vPassSystemRuntime : public ZUN::vSmartPtrObject {
 public:
  static constexpr uint32_t kMaxSwapchain = 2;

  /// The passes of one layer, in order.
  using LayersConfig = vArray<ZUN::vRefPtr<vPassBase>>;

  /// Nothing of `desc` is referred to afterwards. Null when storage cannot be had.
  static vPassSystemRuntime* CreateInstance(const vPassSystemDesc& desc, handletd<vRenderBuffer> renderBuffer);
  ~vPassSystemRuntime() override;

  /// Rebuilds every pass and drops the runtime's own resources. Queued requests render with the new description.
  void Update(const vPassSystemDesc& desc, handletd<vRenderBuffer> renderBuffer);
  /// Follows the render buffer's size. The pass resource manager calls it.
  void Resize();

  /// An index past the last layer gives no passes.
  const LayersConfig& GetLayerConfig(uint32_t index) const;
  handletd<vFrameBuffer> GetBackBuffer() const;
  handletd<vRenderBuffer> GetRenderBuffer() const { return m_renderBuffer; }
  /// `swapchain` is below kMaxSwapchain.
  ZUN::vTVec2<int> GetSize(uint8_t swapchain = 0) const { return m_sizes[swapchain]; }
  uint32_t GetWidth(uint8_t swapchain = 0) const { return static_cast<uint32_t>(m_sizes[swapchain].x); }
  uint32_t GetHeight(uint8_t swapchain = 0) const { return static_cast<uint32_t>(m_sizes[swapchain].y); }
  /// Null when there is no such filter.
  const char* GetFilterName(uint32_t index) const { return m_filters.GetName(index); }
  const vPassParameters::Handle& GetPassSlots() const { return m_passSlots; }
  /// What the resource set was read from, for messages.
  const char* GetResourceSetSource() const { return m_resourceSetSource.GetString(); }
  vMaterialTableCache& GetMaterialTableCache() { return m_materialTables; }

  /// The runtime's own resource of that name id, created when it is first asked for. Null for an undeclared id.
  vPassRuntimeResource* GetPassRuntimeResource(uint32_t id);
  /// The resource that this runtime's passes see under the id, in whichever context it was declared; or null.
  vPassRuntimeResource* ResolveResource(uint32_t id);

 private:
  explicit vPassSystemRuntime(handletd<vRenderBuffer> renderBuffer) : m_renderBuffer(renderBuffer) {}

  void _CreateInternal(const vPassSystemDesc& desc);
  void _CreatePasses(const vPassSystemDesc& desc);
  void _DestroyInternal();
  void _ReadSizes();

  vPassFilters m_filters;
  handletd<vRenderBuffer> m_renderBuffer;
  vPassRuntimeResource::BaseSizes m_sizes;
  vArray<LayersConfig> m_layers;
  vArray<uint32_t> m_declaredResources;
  vResolvedResources m_resources;
  vPassParameters::Handle m_passSlots;
  ZUN::vString m_resourceSetSource;
  bool m_isResourceSetParsed = true;
  vMaterialTableCache m_materialTables;
};
