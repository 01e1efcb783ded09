#pragma once

#include <memory>
#include <string>

#include "effects/vEffectDesc.h"
#include "shaders/permutation/vStageCompiler.h"
#include "shaders/vShaderOptions.h"

class vMaterial;
class vPassParameters;

/// What to build.
struct vPermutationRequest {
  const char* effect = "";
  const char* technique = "";
  const char* pass = "";
  vShaderOptions::Handle options;
  handletd<vPassParameters> passParameters;
  bool introspection = true;
  /// False for the shaders of a hit group, which join another program's pipeline.
  bool createPipeline = true;
  /// For a hit group: the material whose effect's declarations those of `effect` are merged into.
  const vMaterial* material = nullptr;
  /// The hit groups of a ray-tracing pipeline.
  std::span<const vHitGroupShaders> hitGroups;
};

/// Builds programs from effects. It keeps nothing from one build to the next.
class vPermutationBuilder {
 public:
  vPermutationBuilder(const vStageCompiler::Toolkit& toolkit, vShaderOptions::Handle defaultOptions)
      : m_toolkit(toolkit), m_defaultOptions(defaultOptions) {}

  /// Null on failure, which leaves nothing behind in the back-end. `fault`, when given, then says why the effect,
  /// technique or pass could not be used; it stays empty for a program that does not compile, which is logged.
  std::unique_ptr<vShaderProgram> BuildPermutation(const vPermutationRequest& request,
                                                   std::string* fault = nullptr) const;

  /// A pipeline of the fallback shader's raster and compute stages. Null if one of them does not compile.
  std::unique_ptr<vShaderProgram> BuildErrorProgram() const;

 private:
  vShaderDefines _ComposeDefines(const vEffectPass& pass, vShaderOptions::Handle options) const;
  /// A client effect's file and what messages call its pass; both empty for an effect of the engine's own format. See
  /// vStageCompiler::HoldToClientRules.
  struct ClientFile {
    std::string path;
    std::string origin;
  };
  std::unique_ptr<vShaderProgram> _BuildProgram(const vPermutationRequest& request, const vEffectDesc& effect,
                                                const vEffectPass& pass, const ClientFile& client) const;

  /// The permutation's option set as "name=value, ...", for messages.
  std::string _DescribeOptions(vShaderOptions::Handle options) const;
  static bool _HasStageDefine(const vShaderDefines& defines, uint32_t stage);
  /// Adds the define of each stage that is built, and returns the mask of these stages.
  static uint32_t _SelectStages(const vEffectPass& pass, vShaderDefines& defines);
  static vStatus _CompletePipeline(const vPermutationRequest& request, const vEffectDesc& effect,
                                   const vEffectPass& pass, vShaderPipeline::Desc& desc, vShaderProgram& program);

  const vStageCompiler::Toolkit m_toolkit;
  const vShaderOptions::Handle m_defaultOptions;
};

/// Whether a permutation may hold the name without any file asking for it: as a stage's or an attribute's define, as
/// the macro of a stage, or as one of the engine's common options.
bool IsBuilderDefine(std::string_view name);

/// The declarations that a hit shader of `hitEffect` sees in a pipeline of `pipelineEffect`: all of the latter's, and
/// those of the former with other names. Its constant buffers are then reached by device address and its textures by
/// ID, since they differ from one hit group to the next.
vEffectDesc MergeHitGroupDeclarations(const vEffectDesc& pipelineEffect, const vEffectDesc& hitEffect,
                                      handletd<vPassParameters> passParameters);
