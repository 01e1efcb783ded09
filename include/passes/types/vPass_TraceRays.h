#pragma once

#include "passes/vPassBase.h"
#include "passes/vPassMaterial.h"

class vAccelerationStructure;
class vPassParameters;

/// "TraceRays": runs a ray-generation material once for each texel of "RaytraceOutput", against the acceleration
/// structure that "AS" names as it was last built. On a device without ray tracing it says so once and does nothing.
class VRENDER_API vPass_TraceRays : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  void _BindScene(const vAccelerationStructure& structure, handletd<vPassParameters> passParameters) const;

  vPassMaterial m_material;
  handletd<vShaderOptions> m_shaderOptions;  // for the hit shaders too
  uint32_t m_cameraIndex = 0;
  uint32_t m_output = 0;  // a name id, as is the next
  uint32_t m_structure = 0;
  bool m_partialPrepare = false;
  bool m_dump = false;
};
