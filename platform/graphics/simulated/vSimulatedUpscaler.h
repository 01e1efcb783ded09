#pragma once

#include <map>
#include <optional>

#include "graphics/vDLSS.h"

/// An upscaler that stretches the colour input over the output with a linear filter, whatever sizes it was made for,
/// and shows what it was given. Frame thread, or between frames.
class VRENDER_API vSimulatedUpscaler final : public vUpscalerDriver {
 public:
  struct Upscaler {
    vDLSS::Desc desc;
    std::optional<vCommandData_EvalDLSS> lastCommand;
  };

  handletd<vDLSS> Create(const vDLSS::Desc& desc) override;
  void Evaluate(vxRenderBatch& batch, const ZUN::vUInt128& key, const vCommandData_EvalDLSS& command) override;
  void Delete(handletd<vDLSS> upscaler) override { m_upscalers.erase(upscaler); }

  const std::map<handletd<vDLSS>, Upscaler>& GetUpscalers() const { return m_upscalers; }

 private:
  std::map<handletd<vDLSS>, Upscaler> m_upscalers;
  uint32_t m_lastHandle = 0;
};
