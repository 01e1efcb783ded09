/*
 * Files a record under each new handle; evaluation stores the command in it, then records the
 * stretch of colour over output.
 */
#include "graphics/simulated/vSimulatedUpscaler.h"

#include "graphics/vDriverCommands.h"

handletd<vDLSS> vSimulatedUpscaler::Create(const vDLSS::Desc& desc) {
  const handletd<vDLSS> handle(++m_lastHandle);
  m_upscalers[handle].desc = desc;
  return handle;
}

void vSimulatedUpscaler::Evaluate(vxRenderBatch& batch, const ZUN::vUInt128& key,
                                  const vCommandData_EvalDLSS& command) {
  const auto upscaler = m_upscalers.find(command.upscaler);
  // A handle that is unknown or already deleted records nothing, so the output stays as it was.
  if (upscaler == m_upscalers.end()) return;
  upscaler->second.lastCommand = command;
  vGraphicsCore::StretchTexture(&batch, key, command.color, command.output);
}
