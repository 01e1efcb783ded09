#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "core/vSortOrder.h"
#include "graphics/vGraphicsAPI.h"
#include "graphics/vTransferCommands.h"
#include "kernel/vExport.h"
#include "kernel/vProfiler.h"
#include "kernel/vRefPtr.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"
#include "passes/vPassHeader.h"
#include "passes/vPassResources.h"

class vCamera;
class vPassRuntimeResource;
class vPrimitive;
class vShaderOptions;
class vTextureResource;
struct vCullingPass;
struct vLightCullingPass;
struct vPassCreationContext;
struct vPassReadContext;
struct vPushContext;
struct vRuntimeMaterial;

/// One step of a frame. A pass type derives from it, overrides the steps that it needs, and has two static members:
/// `Read`, which packs its JSON object into a header, and `Register`, which hands it to vPassFactory.
///
/// A runtime owns its passes. It calls Create and Resize once; then, in every frame that does not skip the pass, the
/// frame thread calls PushCullingPasses, and Prepare and ExecutePass once for each view declared (once without any).
class VRENDER_API vPassBase : public ZUN::vRefPtrObject {
 public:
  using Header = vPassHeader;

  void Create(const vPassCreationContext& context);
  void Resize(const ZUN::vTVec2<int>& size) { _Resize(size); }
  /// Replaces the culling passes of the context's current slot. A skipped pass has none.
  void PushCullingPasses(vPushContext& context) const;
  /// Resolves the pass's resources and frame buffers into the context first.
  void Prepare(vExecuteContext& context);
  void ExecutePass(const vExecuteContext& context) const;

  /// "SkipFlag" n is bit n - 1. A pass with 0, or with more than 64, is never skipped.
  bool IsSkipped(const std::bitset<64>& skipMask) const;

  const ZUN::vString& GetName() const { return m_name; }
  /// Where the pass is described, as messages name it: the file, the layer and the pass.
  const std::string& GetOrigin() const { return m_origin; }
  const vPassResources& GetResources() const { return m_resources; }
  vColorMode::Type GetColorMode() const { return m_colorMode; }
  uint32_t GetGPUMask() const { return m_gpuMask; }
  EGraphicsAPI GetSupportedAPI() const { return m_supportedAPI; }

 protected:
  vPassBase();
  explicit vPassBase(EGraphicsAPI api);

  // For Read.

  static void _ReadName(const vPassReadContext& context, Header& header);
  /// "Name", "DepthStencilTargetSlice", "SkipFlag" and "GPUMask".
  static void _ReadCommon(const vPassReadContext& context, Header& header);
  static void _ReadColorMode(const vPassReadContext& context, Header& header);
  /// The targets, the clear values, "Viewport" and "Scissor".
  static void _ReadFramebuffer(const vPassReadContext& context, Header& header);
  static void _ReadViewportAndScissor(const vPassReadContext& context, Header& header);
  static vStatus _ReadSortOrder(const vPassReadContext& context, const char* key, vSortOrder::Type& order);
  /// Appends the barriers that it knows, and fails if there were others.
  static vStatus _ReadBarriers(const vPassReadContext& context, const char* key, vArray<uint32_t>& barriers);

  // For _Create.

  /// The profiler shows `profilerName` where one is given.
  void _CreateName(const vPassCreationContext& context, const Header& header, const char* profilerName = nullptr);
  /// The name, the GPU mask and the skip flag.
  void _CreateCommon(const vPassCreationContext& context, const Header& header, const char* profilerName = nullptr);
  void _CreateColorMode(const Header& header) { m_colorMode = header.colorMode; }
  /// Adds the automatic frame buffer that _ReadFramebuffer read.
  void _CreateFramebuffer(const vPassCreationContext& context, const Header& header);
  static handletd<vShaderOptions> _BuildShaderOptions(const vPassCreationContext& context, vPoolList options);
  void _RemoveSkipFlag() { m_skipFlag = 0; }

  // For the steps of a frame.

  /// Null past the request's last camera.
  static vCamera* _GetCamera(const vPushContext& context, uint32_t index);
  /// Declares one more view of the current pass, for the caller to fill.
  static vCullingPass* _AddCullingPass(vPushContext& context, vCamera& camera);
  /// The same for one of the request's cameras. An index past the last is logged, and declares nothing.
  vCullingPass* _AddCullingPass(vPushContext& context, uint32_t cameraIndex) const;
  /// Has the scene's lights culled for a view.
  static vLightCullingPass* _AddLightCullingPass(vPushContext& context, vCullingPass& view);

  /// Null for a resource that the pass did not declare or that could not be had.
  static vPassRuntimeResource* _FindResource(const vExecuteContext& context, uint32_t id);
  static vTextureResource* _FindTexture(const vExecuteContext& context, uint32_t id);
  static handletd<vTexture> _FindTextureHandle(const vExecuteContext& context, uint32_t id);
  /// Null when storage cannot be had.
  static vRuntimeMaterial* _AppendRuntimeMaterial(vExecuteContext& context);
  /// Draws with the frame buffer and the material that are bound. A primitive that is not prepared draws nothing.
  static void _DrawPrimitive(vPushContext& context, const vPrimitive& primitive);

  vPassResources m_resources;

 private:
  friend class vPassExecutionScope;
  friend class vPassMaterial;
  friend struct vPassView;

  // The contexts of the last two always have a push context.
  /// Has the back-end name the pass in the messages about what the pass records in this frame.
  void _NameCommandOrigin(const vPushContext& context) const;

  virtual void _Create(const vPassCreationContext& /*context*/) {}
  virtual void _PushCullingPasses(vPushContext& /*context*/) const {}
  virtual void _Resize(const ZUN::vTVec2<int>& /*size*/) {}
  virtual void _Prepare(vExecuteContext& /*context*/) const {}
  virtual void _ExecutePass(const vExecuteContext& /*context*/) const {}

  ZUN::vString m_name;
  ZUN::Profiler::vName m_profilerName;
  ZUN::Profiler::vName m_gpuProfilerName;
  uint32_t m_skipFlag = 0;
  vColorMode::Type m_colorMode = vColorMode::Type::Linear;
  EGraphicsAPI m_supportedAPI;
  uint32_t m_gpuMask;
  vCommandData_PushDebugMarker m_debugName{};
  std::string m_origin;
};
