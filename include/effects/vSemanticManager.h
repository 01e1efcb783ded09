#pragma once

#include <cstdint>

#include "kernel/vExport.h"
#include "kernel/vStatus.h"

class vConstantBufferUpdater;
struct vDynamicCBDesc;
struct vSemanticContext;

/// The process-wide registry of the values that the engine computes and writes into shader constants.
///
/// It starts empty. The host fills it before it loads effects: a parameter whose semantic is not registered when its
/// constant buffer is read stays zero. Names are case-sensitive, and indices are dense, in order of registration.
/// No lock is taken: do not register while another thread looks up.
class VRENDER_API vSemanticManager {
 public:
  /// Writes the semantic's value at `destination`, inside a constants block.
  using Function = void (*)(const vSemanticContext& context, void* destination);
  /// Returns an updater that keeps a whole buffer current by itself, owned by the caller, or null.
  using RasterizerFunction = vConstantBufferUpdater* (*)(const vSemanticContext& context, const vDynamicCBDesc& desc);

  /// How often a value changes. A buffer's frequency is the union over its semantics.
  static constexpr uint32_t kPerView = 1;
  static constexpr uint32_t kPerMaterial = 2;
  static constexpr uint32_t kPerNode = 4;

  static constexpr int16_t kNoRasterizerSemantic = -1;

  /// A name that is taken keeps its first registration, and the attempt is logged.
  /// Constant buffers are padded so that `valueSize` bytes fit wherever they place the semantic.
  static void RegisterSemantic(const char* name, Function function, uint32_t frequency, uint32_t valueSize = 0);
  static void RegisterRasterizerSemantic(const char* name, RasterizerFunction factory);
  /// Registers the built-in semantics and rasterizer semantics.
  static void RegisterSystemSemantics();

  /// Fails, with the outputs untouched, when the name is not registered.
  static vStatus GetSemantic(const char* name, uint16_t& index, uint32_t& frequency);
  /// Null when there is no such index.
  static const char* GetSemanticName(uint32_t index);
  /// The size given at registration; 0 when there is no such index.
  static uint32_t GetValueSize(uint32_t index);
  /// The index must be valid.
  static Function GetFunction(uint32_t index);

  /// `kNoRasterizerSemantic` when the name is not registered.
  static int16_t GetRasterizerSemantic(const char* name);
  /// The index must be valid.
  static RasterizerFunction GetRasterizerFunction(uint32_t index);

  /// Empties both registries; indices start at 0 again.
  static void DestroyRecords();
};
