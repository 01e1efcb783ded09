#pragma once

#include "graphics/vDLSS.h"
#include "passes/vPassBase.h"

/// "ExecDLSS": has the back-end's upscaler fill a target from smaller ones. The upscaler lives as long as the pass.
/// A frame that lacks the request's options, or any texture but the exposure, records nothing.
class VRENDER_API vPass_EvalDLSS : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

  vPass_EvalDLSS() : vPassBase(EGraphicsAPI::Vulkan) {}
  ~vPass_EvalDLSS() override;

 private:
  struct Header;
  /// Name ids.
  struct Maps {
    uint32_t color = 0;
    uint32_t depth = 0;
    uint32_t motionVectors = 0;
    uint32_t previousOutput = 0;
    uint32_t exposure = 0;
    uint32_t output = 0;
  };

  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  vDLSS::Desc m_desc;
  handletd<vDLSS> m_upscaler;
  Maps m_maps;
  float m_extraSharpen = 0;
};
