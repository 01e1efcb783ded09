#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/vShader.h"

namespace gfx {

/// One stage to compile, as plain data: it crosses to the compiler's own process as it stands (see CompilerWorker.h).
struct FrontEndRequest {
  struct Macro {
    std::string name;
    std::string value;
  };

  vShader::Stage stage = vShader::Stage::Vertex;
  std::string name;           ///< Appears in messages only.
  std::string text;           ///< Without a `#version` line.
  std::vector<Macro> macros;  ///< Of several of one name, the first counts.
  /// Where the lines of `text` came from, ordered by their first lines; may be empty. They locate the messages, and
  /// tell the engine's addressing code from the rest.
  std::vector<vShaderConcatenation::Section> sections;
  /// Holds the stage to the rules of client code (ClientCode.h), as far as the parsed tree shows them.
  bool isClient = false;
};

/// What glslang made of a request.
struct FrontEndResult {
  enum class Outcome : uint32_t {
    Compiled,        ///< `words` holds the stage.
    DoesNotCompile,  ///< `message` holds glslang's errors, located by section, on one line.
    /// The compiler could not finish within its limits: `message` says which, and where when it can, as a phrase
    /// that follows "it", such as "passes the compiler's stack limit of 8 MB".
    PassedLimit,
  };

  Outcome outcome = Outcome::DoesNotCompile;
  std::vector<uint32_t> words;
  std::string message;
  /// Of a client stage: the first rule that its parsed tree breaks, with its place, or nothing. The rules that the
  /// words show are the host's to check, on the words (FindBrokenCodeRule).
  std::optional<std::string> treeRule;
  /// Of a client stage: the functions of the engine's addressing sections, by their names in the SPIR-V, which alone
  /// are not held to the allow-list, once the host has proven each the engine's (EngineAddressing.h), and which client
  /// code may not call.
  std::vector<std::string> addressingFunctions;
};

/// Parses, links and translates one stage with glslang. Raster and compute stages may be in the OpenGL dialect.
/// Bindings and locations stay as the source gave them, or absent, until the stage is linked. Any thread.
/// glslang was not written for hostile input: client text goes through the compiler's own process, which calls this
/// behind its limits. Where memory runs out inside glslang, this raises std::bad_alloc and leaves glslang able to
/// compile again (GlslangProcess.h).
FrontEndResult CompileFrontEnd(const FrontEndRequest& request);

/// For the engine's part of a client stage, which the host compiles itself to compare with what the compiler's process
/// returns (EngineAddressing.h): as CompileFrontEnd, but keeping the functions that nothing calls. Every function that
/// the text calls must have a body, called or not.
FrontEndResult CompileEngineFrontEnd(const FrontEndRequest& request);

/// The functions that a stage's text calls and does not define, by their names in SPIR-V; parsed, not linked. For the
/// engine's text alone.
std::vector<std::string> FindUndefinedFunctions(const FrontEndRequest& request);

/// Starts glslang for the process, ahead of the first compilation. Any thread; later calls do nothing.
void InitializeFrontEnd();

}  // namespace gfx
