#include "graphics/vulkan/spirv/ClientCode.h"

namespace gfx {
namespace {

ClientCodeWitness s_witness = nullptr;

}  // namespace

void SetClientCodeWitness(ClientCodeWitness witness) { s_witness = witness; }

void WitnessClientCode(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted) {
  if (s_witness) s_witness(stage, words, isAccepted);
}

}  // namespace gfx
