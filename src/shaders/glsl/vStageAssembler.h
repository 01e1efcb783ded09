#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/vShaderConcatenation.h"
#include "kernel/vStatus.h"
#include "shaders/glsl/vGLSLDeclarationWriter.h"
#include "shaders/vResourcesGenerationDescription.h"

class vResourceManager;
class vShaderSources;

/// Assembles the GLSL of one stage: the generated declarations, then the client sources.
class vStageAssembler {
 public:
  using Declarations = vResourcesGenerationDescription;

  struct Stage {
    vShader::Stage stage;
    std::span<const ZUN::vString> sourceNames;
    const Declarations& declarations;
    std::span<const vEffectStreamDesc> streams;
    /// In a client's program, the first of `sourceNames` that is the client's: from it on, the sources follow all of
    /// the engine's code, and the target knows them as the client's text.
    std::optional<size_t> clientSourceStart;
  };

  /// Appends the stage's sections to `target`. It fails, appending nothing, only without a writer, a target or the
  /// resource manager: a source that is missing or refused is left out, and the compiler decides whether that matters.
  static vStatus GenerateStage(const vGLSLDeclarationWriter* writer, vShaderSources& sources, const Stage& stage,
                               vShaderConcatenation* target);

 private:
  vStageAssembler(const vGLSLDeclarationWriter& writer, const Stage& stage, vShaderConcatenation& target)
      : m_writer(writer), m_stage(stage.stage), m_declarations(stage.declarations), m_target(target) {}

  bool _IsInStage(const Declarations::Entry& entry) const { return (entry.stageMask & vShader::Bit(m_stage)) != 0; }
  void _AppendSection(std::string_view name, std::string_view text);
  void _AppendConstantBlocks(vResourceManager& resources);

  // Storage buffers with members of a structure type must follow the client source that defines the structure.
  static bool _IsBuiltinTypeName(std::string_view type);
  static bool _NeedsClientStructure(const Declarations::BufferBlock& buffer);
  void _InsertAfterStructures(const Declarations::BufferBlock& buffer);
  uint64_t _FindStructureEnd(std::string_view type, uint64_t start) const;

  // The text of each section.
  std::string _WritePushConstants() const;
  std::string _WriteSamplers() const;
  std::string _WriteCubeMapFunctions() const;
  std::string _WriteImages() const;
  std::string _WriteUnorderedBuffers(const Declarations::BufferBlock& buffer) const;
  std::string _WriteTextureBuffers() const;
  std::string _WriteAccelerationStructures() const;
  std::string _WriteInputOutputs(std::span<const vEffectStreamDesc> streams) const;
  void _WritePassThroughStreams(std::span<const vEffectStreamDesc> streams, std::string& out) const;
  std::string _WriteConditionalDeclaration(const vEffectStreamDesc& stream, std::string_view suffix = {}) const;
  static std::string _WriteConditionalCopy(const vEffectStreamDesc& stream);

  const vGLSLDeclarationWriter& m_writer;
  const vShader::Stage m_stage;
  const Declarations& m_declarations;
  vShaderConcatenation& m_target;
};
