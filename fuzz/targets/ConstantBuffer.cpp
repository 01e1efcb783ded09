/*
 * Loads the input as a constant buffer and, once that succeeds, prepares a small effect that names
 * the buffer for its compute stage.
 */
#include "Harness.h"
#include "Target.h"

namespace fuzz {
namespace {

constexpr const char* kUser = R"(<EFFECT xmlns="urn:qova0">
  <CONSTANT_BUFFER><NAME>Fuzzed</NAME><STAGES>ComputeStage</STAGES></CONSTANT_BUFFER>
  <TECHNIQUE><NAME>Default</NAME><COMPUTE_PASS><NAME>Default</NAME><COMPUTE_STAGE>Empty</COMPUTE_STAGE></COMPUTE_PASS></TECHNIQUE>
</EFFECT>)";

bool LoadConstantBuffer(Harness& harness, std::string_view input) {
  harness.Files().Write("constant-buffers/Fuzzed.xml", input);
  // A buffer that does not load ends the run here, so the effect is only ever prepared after a
  // buffer that did.
  if (!Harness::Load<vConstantBuffer>("ConstantBuffer")) return false;

  harness.Files().Write("effects/Fuzzed.xml", kUser);
  harness.Files().Write("shaders/Empty.glsl", "layout(local_size_x = 1) in;\nvoid main() {}\n");
  const bool accepted = Harness::Prepare(Harness::Load<vEffect>("Effect").Get());
  // The loaded effect was a temporary of the statement above, so this function no longer holds it
  // here.
  Harness::ForgetEffects();
  return accepted;
}

}  // namespace

const Target kConstantBuffer = {"constant-buffer",
                                Target::Syntax::XML,
                                {"data/constant-buffers/*.xml", "examples/showcases/*/constant-buffers/*.xml"},
                                LoadConstantBuffer};

}  // namespace fuzz
