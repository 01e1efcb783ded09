#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/vShader.h"

namespace gfx {

struct DeviceFeatures;
class ParsedModule;

/// Whether a function, by its name in the SPIR-V (with its parameter types, as glslang writes it), is one of the
/// engine's that read through addresses.
using IsAddressing = std::function<bool(std::string_view function)>;

/// Whether a function, by its name in the SPIR-V, is instruction for instruction the function of that name in the
/// engine's part of the stage, as the host compiled it (EngineAddressing.h).
using IsEngines = std::function<bool(std::string_view function)>;

/// Whether a buffer of a hit stage, by its instance name (or its block's name where it has none), is one that the
/// client's own file declares: one that client code may not read there either, and whose refusal says so.
using IsClientBuffer = std::function<bool(std::string_view buffer)>;

/// The bytes that the engine allocates for a constant block, by its name, or nothing for a block that it does not.
using BlockBytes = std::function<std::optional<uint32_t>(std::string_view block)>;

/// What the device lets one stage declare, as the stage's own limits say. The defaults are the least that every device
/// has.
struct StageLimits {
  /// Of the stage's inputs and outputs that are not built in, in 32-bit components; for an input or output of each
  /// vertex of a primitive or patch, those of one vertex. Per-patch ones count apart.
  uint32_t inputComponents = 64;
  uint32_t outputComponents = 64;
  uint32_t patchComponents = 120;
  uint32_t geometryInvocations = 32;
  /// Of a geometry stage, or the patch that a tessellation control stage makes.
  uint32_t outputVertices = 32;
  /// All that a geometry stage may emit for one primitive: its output vertices times their components.
  uint32_t geometryTotalComponents = 1024;
  /// The elements of the built-in arrays that the device passes: words of a sample mask, clip and cull distances, and
  /// the last two together.
  uint32_t sampleMaskWords = 1;
  uint32_t clipDistances = 8;
  uint32_t cullDistances = 8;
  uint32_t clipAndCullDistances = 8;
  /// The constant offsets of a sample or fetch, and those of a gather.
  int32_t minTexelOffset = -8;
  int32_t maxTexelOffset = 7;
  int32_t minTexelGatherOffset = -8;
  int32_t maxTexelGatherOffset = 7;
};

/// A client's stage as compiled. Every function of it but the engine's addressing ones is held to the allow-list of
/// ClientInstructions.h: it may compute, branch and call the functions that the engine lets it call; load from the
/// stage's inputs and outputs, its own variables, its ray payloads, the engine's blocks and bindings (in a hit stage,
/// none of its buffers, the client's own file's among them: IsClientBuffer); store into its
/// outputs, its own variables and its ray payloads (the ray's incoming one in a closest-hit stage alone); and sample or read the images that the engine binds, those of an
/// array without a length only through the engine's own functions (IsEngines). It holds no
/// reference: no variable, parameter, result or stored value of a reference type, but for the engine's constant blocks,
/// which it may read and never re-point. Every constant block that it can read lies, by its layout, within what the
/// engine allocates for it, and within the largest block that the engine binds. Capabilities, extensions and
/// execution modes must be those that the engine enables for the stage on this device, and its inputs and outputs
/// within the stage's limits; of the built-in outputs it writes only those that shape its own primitives. See
/// docs/effects.md. The rules on `#extension` and pragmas are checked on glslang's tree, where it runs (ClientTree.h),
/// which also names the engine's addressing functions, exempt only once the host has proven them the engine's
/// (EngineAddressing.h); the others here, on the words.
struct ClientStage {
  vShader::Stage stage = vShader::Stage::Vertex;
  std::span<const uint32_t> words;
  /// The words as the host read them, where it has: the checks share it. Without it they read the words themselves,
  /// and refuse what cannot be read.
  const ParsedModule* module = nullptr;
  IsAddressing isAddressing;
  /// Asked only of the functions that index an array of textures without a length or call the engine's addressing
  /// code, which only the engine's may; without it, none is the engine's.
  IsEngines isEngines;
  /// Without it, block sizes are not checked.
  BlockBytes blockBytes;
  /// Without it, the refusal of a read of a hit stage's buffer calls every buffer the engine's.
  IsClientBuffer isClientBuffer;
  /// Those of the device; without them only the engine's list of capabilities counts.
  const DeviceFeatures* features = nullptr;
  StageLimits limits;
};

/// The first rule that the stage breaks, said as "it ..." would end, or nothing.
std::optional<std::string> FindBrokenCodeRule(const ClientStage& stage);

/// A client stage that the compiler finished, as the host judged it.
struct WitnessedCode {
  vShader::Stage stage = vShader::Stage::Vertex;
  std::span<const uint32_t> words;
  bool isAccepted = false;
  /// Of an accepted stage: the functions that the host proved the engine's addressing code, by where they came from
  /// (EngineAddressing.h).
  std::span<const std::string> engineAddressing;
  /// And those that it proved the engine's, instruction for instruction, where the rules asked.
  std::span<const std::string> engineFunctions;
};

/// Sees every client stage that the compiler finishes, and whether the rules let it through: the fuzzer's oracle.
/// Set it before anything compiles.
using ClientCodeWitness = void (*)(const WitnessedCode& code);
void SetClientCodeWitness(ClientCodeWitness witness);
void WitnessClientCode(const WitnessedCode& code);

}  // namespace gfx
