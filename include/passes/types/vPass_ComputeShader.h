#pragma once

#include <optional>

#include "passes/vPassBase.h"
#include "passes/vPassMaterial.h"

/// "ComputeShader": dispatches one compute material, with a fixed number of work groups or with enough of them to
/// cover the render buffer. Its material's colours are always decoded, whatever its "ColorMode".
class VRENDER_API vPass_ComputeShader : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  void _CreateDispatchSize(const vPassCreationContext& context, const ZUN::vTVec3<float>& groupSize,
                           const ZUN::vTVec3<float>& localSize);

  vPassMaterial m_material;
  uint32_t m_cameraIndex = 0;
  std::optional<ZUN::vTVec3<uint32_t>> m_dispatchSize;  // none: nothing can be dispatched
  bool m_useLocalSize = false;
};
