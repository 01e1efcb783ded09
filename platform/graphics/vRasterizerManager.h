#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "graphics/vDescriptorSet.h"
#include "graphics/vHandles.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"

struct vRayTracingProperties;

/// The running back-end, as the engine's caches see it. Frame thread only.
class VRENDER_API vRasterizerManager {
 public:
  enum class DeviceEvent : uint32_t {
    Lost = 0,      ///< Cached shader state and display lists are void.
    Restored = 1,  ///< The error program must be rebuilt.
    Reset = 2,     ///< As `Lost`, with the device still there.
  };
  using EventCallback = std::function<void(handletd<vDevice> device, DeviceEvent event)>;
  using CallbackId = uint32_t;
  /// Bytes of a constant buffer, from its start.
  struct ByteRange {
    uint32_t offset = 0;
    uint32_t size = 0;
  };

  /// The mask of the GPUs that each render one eye; 0 without multi-view constants.
  static uint32_t s_SLIVR;
  /// Whether constant buffers must be written as plain uniforms.
  static bool s_UBOEmulation;

  /// Null while no back-end runs.
  static vRasterizerManager* GetInstance();

  /// Non-zero when shaders can be compiled, which needs no window.
  uint32_t IsReady() const;

  /// The number under which descriptor codes and constants sets name a resource of the program; for a sampler, its
  /// index in the program's sampler table. Fails when the program has no such resource, or reaches it without a
  /// binding.
  vStatus GetBindingPoint(handletd<vShaderPipeline> pipeline, vDescriptorSet::Kind kind, const char* name,
                          uint32_t& binding) const;
  /// The bytes of a constant buffer that the program's shaders read, in no order. Fails, leaving `reads` empty, when
  /// they are not known: the program does not declare the buffer as a block, or is not a raster program.
  vStatus GetConstantBufferReads(handletd<vShaderPipeline> pipeline, const char* name,
                                 std::vector<ByteRange>& reads) const;
  /// The bind point of a `vCommandData_Resource` for a pass slot, which carries `vDescriptorSet::kPassSlotBit`.
  vStatus GetPassBindPoint(vDescriptorSet::Kind kind, uint32_t slot, uint32_t& bindPoint) const;
  /// Fails, leaving `properties` all zero, on a device without ray tracing.
  vStatus GetRayTracingProperties(vRayTracingProperties& properties) const;

  /// An id is never 0 and never used twice. Callbacks end with the back-end.
  CallbackId RegisterCallback(EventCallback callback);
  void UnregisterCallback(CallbackId id);
  /// Calls the callbacks in the order registered. Between frames only.
  void RaiseEvent(DeviceEvent event);

 private:
  std::map<CallbackId, EventCallback> m_callbacks;
};
