#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/vEffectPass.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vShaderConcatenation.h"
#include "shaders/cache/vShaderProgram.h"
#include "shaders/glsl/vStageAssembler.h"
#include "shaders/permutation/ShaderConditions.h"

/// Has the back-end compile the stages of one program, into that program.
class vStageCompiler {
 public:
  /// What the builder lends to every compilation.
  struct Toolkit {
    vShaderSources& sources;
    const ZUN::vSmartPtr<vShaderConcatenation>& internalShaders;
    const vGLSLDeclarationWriter* openGLWriter;  ///< For the raster and compute stages.
    const vGLSLDeclarationWriter* vulkanWriter;  ///< For the ray-tracing stages.
    const ZUN::vString& fallbackShader;
    /// The error effect's raster shaders, which draw where a client program cannot; null when they do not build.
    std::function<const vShaderProgram*()> errorShaders;
    /// The error effect's hit group, which traces where a client's group cannot; the same.
    std::function<const vShaderProgram*()> errorHitGroup;
  };

  /// `effectName` and `options`, the permutation's option set as "name=value, ...", are for messages.
  vStageCompiler(const Toolkit& toolkit, const vShaderPipeline::Desc::PipelineLayout& layout, const char* effectName,
                 vShaderProgram& program, std::string options = {})
      : m_toolkit(toolkit),
        m_layout(layout),
        m_permutation(DescribePermutation(effectName, options)),
        m_program(program) {}

  /// Compiles those stages of `stageMask` for which the pass names sources, against the program's declarations.
  /// A raster or compute stage that does not compile is replaced by the fallback shader's. The callable stage is never
  /// compiled, and a hit group is appended even when it is empty.
  vStatus BuildStages(const vEffectPass& pass, uint32_t stageMask, const vShaderDefines& macros);

  /// Work of the caller's that BuildStages does while the back-end compiles the raster stages, on the caller's thread,
  /// or else after them. It must not assemble stages of this compiler's.
  void DoWhileCompiling(std::function<void()> work) { m_whileCompiling = std::move(work); }

  /// Has the back-end hold the stages to the rules of client code. `origin` names the effect's file and pass in its
  /// messages, which then are the only ones; `file` is the effect's file, where its macros are said to be set.
  void HoldToClientRules(std::string origin, std::string file) {
    m_clientOrigin = std::move(origin);
    m_clientFile = std::move(file);
  }

  /// The fallback shader alone: no internal shaders, no options, no declarations.
  vStatus CompileFallbackStage(vShader::Stage stage);

  using SourceNames = std::vector<ZUN::vString>;
  /// The sources of one stage, in the order of its text.
  struct Sources {
    SourceNames names;
    /// The first of the client's, in a client's pass.
    std::optional<size_t> clientStart;
  };

 private:
  /// Compiles the stages together, and replaces each that does not compile by the fallback shader's.
  vStatus _CompileStagesWithFallback(const vEffectPass& pass, std::span<const vShader::Stage> stages,
                                     const vShaderDefines& macros);
  vStatus _CompileRayTracingStage(const vEffectPass& pass, vShader::Stage stage, const vShaderDefines& macros);
  vStatus _CompileHitGroupStage(const vEffectPass& pass, vShader::Stage stage, const vShaderDefines& macros,
                                handletd<vShader>& shader);
  /// Whether, in a client's program, one of the pass's macros or of its file's options (but the switches that the engine
  /// offers) names a word of the engine's code, ahead of the client's text, which the define would rewrite. Tells it.
  bool _RewritesEngineCode(const vShaderConcatenation& text, vShader::Stage stage, const vEffectPass& pass) const;
  /// Null, with a message, when the stage cannot be assembled.
  ZUN::vSmartPtr<vShaderConcatenation> _Assemble(const vStageAssembler::Stage& stage) const;
  /// Takes the text's source.
  static vShader::Desc _Describe(const ZUN::vSmartPtr<vShaderConcatenation>& text, vShader::Stage stage,
                                 const vShaderDefines& macros, std::string_view name);
  vStatus _CompileStage(handletd<vShader>& shader, const ZUN::vSmartPtr<vShaderConcatenation>& text,
                        vShader::Stage stage, const vShaderDefines& macros, std::string_view name) const;
  /// "the effect NAME (options: ...)", which the back-end's messages of a host program's stages end with.
  static std::string DescribePermutation(const char* effectName, const std::string& options);
  /// While `scope` lives, the back-end's messages of this thread name the host program's effect and options; those of
  /// a client's program name its file already.
  void _NamePermutation(std::optional<vGraphicsCore::vOriginScope>& scope) const;

  void _LogConcatenationFailure(const vStageAssembler::Stage& stage) const;

  const Toolkit m_toolkit;
  const vShaderPipeline::Desc::PipelineLayout& m_layout;
  const std::string m_permutation;  // the effect's name and options, as messages give them
  vShaderProgram& m_program;
  std::string m_clientOrigin;
  std::string m_clientFile;
  std::vector<vShaderConcatenation::Macro> m_clientMacros;  // of the pass that BuildStages builds
  std::function<void()> m_whileCompiling;
  mutable bool m_hasToldRewrite = false;
};
