/*
 * Passes each report to one process-wide callback, or drops it while none is set.
 */
#include "graphics/vulkan/spirv/ClientCode.h"

namespace gfx {
namespace {

ClientCodeWitness s_witness = nullptr;

}  // namespace

void SetClientCodeWitness(ClientCodeWitness witness) { s_witness = witness; }

void WitnessClientCode(const WitnessedCode& code) {
  if (s_witness) s_witness(code);
}

}  // namespace gfx
