#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/vulkan/spirv/FunctionMatch.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace gfx {

struct EngineReference;

/// Proves, of a client stage that the compiler's process returned, what the host takes from the engine's part of the
/// stage alone: the text ahead of `clientTextStart`, which the host compiles itself with the stage's macros, every
/// function kept (FunctionMatch.h). A process taken over through a fault in glslang can then pass no code or resource
/// of its own off as the engine's. The host compiles each engine text once, when a stage first needs it.
/// Each proof returns the first claim that fails, said as "it ..." would end, or nothing. Any thread; one stage.
class EngineOrigin {
 public:
  EngineOrigin(const FrontEndRequest& request, uint64_t clientTextStart, const FrontEndResult& compiled);
  ~EngineOrigin();

  /// Compiles the engine's part of the stage, if it is new, ahead of the proofs: while the process compiles the
  /// client's stage, the host would otherwise wait for nothing.
  static void Prepare(const FrontEndRequest& request, uint64_t clientTextStart);

  /// The module is one that the host's checks and edits can take in (ParsedModule::Parse), which they assume: what
  /// the validator would refuse besides waits for the linked stage.
  std::optional<std::string> ProveWellFormed();
  /// The module as ProveWellFormed read it, whole, which the stage's other checks share; null before it, or where it
  /// failed. It views the compiled words.
  const ParsedModule* WellFormedModule() const;

  /// The functions that the process says are the engine's addressing code, and which the allow-list therefore exempts
  /// (ClientCode.h), are that code: each is, instruction for instruction, a function of the host's own of that name.
  std::optional<std::string> ProveAddressing();

  /// Whether the module's function of this name is, instruction for instruction, the function of that name that the
  /// engine's part of the stage defines. The rules of client code ask it of a function that does what only the engine's
  /// code may (ClientCode.h); each function proven is kept for ProvenFunctions.
  bool ProveEngines(std::string_view function);
  std::span<const std::string> ProvenFunctions() const { return m_proven; }

  /// Every resource variable of the module (a uniform or storage block, push constants, a texture, sampler, image,
  /// input attachment, shader record or acceleration structure) is one that the engine's part of the stage declares,
  /// as it declares it, each for one of its own: client code reads only the engine's bindings, at the sizes that the
  /// engine allocates. Where it was declared decides, whatever it is named. So is each output of a fragment stage but
  /// the built-ins: client code writes only the attachments, and the blend's sources, that the engine's code writes.
  std::optional<std::string> ProveResources();
  /// Every specialization id of the module is one that the engine's part of the stage gives, on a constant of the
  /// same type and default: the pipeline sets the engine's ids to values of the engine's types, and a client constant
  /// that took one would be read as a value of another.
  std::optional<std::string> ProveSpecializations();

 private:
  const EngineReference& GetReference();
  /// Null for words that cannot be read. Only what compares code needs the whole module.
  const ParsedModule* GetModule(ParsedModule::Scope scope = ParsedModule::Scope::Globals);

  const FrontEndRequest& m_request;
  const uint64_t m_clientTextStart;
  const FrontEndResult& m_compiled;
  std::shared_ptr<const EngineReference> m_reference;
  std::optional<ParsedModule> m_module;
  std::optional<ParsedModule::Scope> m_parsedScope;
  std::vector<std::string> m_proven;
};

}  // namespace gfx
