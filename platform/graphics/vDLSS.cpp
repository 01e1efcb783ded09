/*
 * Forwards upscaler calls to one shared driver, which every call looks up afresh, so a handle must
 * reach the driver that made it.
 */
#include "graphics/vDLSS.h"

#include "graphics/simulated/vSimulatedUpscaler.h"
#include "kernel/vImmortal.h"

namespace {

/// Outlives the pass systems that a host keeps in static objects.
std::shared_ptr<vUpscalerDriver>& Driver() {
  static ZUN::vImmortal<std::shared_ptr<vUpscalerDriver>> s_driver;
  // Checked on every access, not just the first: Connect(nullptr) leaves the pointer empty, and
  // the next call through here fills it with a new built-in driver.
  if (!*s_driver) *s_driver = std::make_shared<vSimulatedUpscaler>();
  return *s_driver;
}

}  // namespace

void vUpscalerDriver::Connect(std::shared_ptr<vUpscalerDriver> driver) { Driver() = std::move(driver); }

void vGraphicsCore::CreateDLSS(vxResourceBatch*, const vDLSS::Desc& desc, handletd<vDLSS>* out) {
  if (out) *out = Driver()->Create(desc);
}

void vGraphicsCore::EvalDLSS(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_EvalDLSS& command) {
  if (batch) Driver()->Evaluate(*batch, key, command);
}

void vGraphicsCore::DeleteDLSS(vxResourceBatch*, handletd<vDLSS> upscaler) { Driver()->Delete(upscaler); }
