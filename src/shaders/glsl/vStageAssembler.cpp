/*
 * Builds one stage's source in a fixed order: generated declarations, engine sources, storage
 * buffers that need a structure from those sources, then client sources. Each generated section is
 * worded by the writer and appended to the shared target if the stage uses it. Storage buffers are
 * split in two by _NeedsClientStructure: those with builtin member types go in early, the others
 * are inserted later, behind the structures found by searching the text already assembled.
 */
#include "shaders/glsl/vStageAssembler.h"

#include <algorithm>

#include "core/vResourceManager.h"
#include "effects/GlslTypeNames.h"
#include "effects/vConstantBuffer.h"
#include "shaders/Text.h"
#include "shaders/glsl/vConstantBlockWriter.h"
#include "shaders/sources/vShaderSources.h"

namespace {

constexpr uint64_t kNotFound = vShaderConcatenation::kNotFound;

// Names A and B put the text between "#if defined A || defined B" and "#endif", so one defined
// name is enough. The line feed before "#endif" is needed because the block's text ends without
// one.
std::string WrapInConditions(const vArray<ZUN::vString>& names, std::string_view text) {
  if (names.IsEmpty()) return JoinText("\n", text);
  std::string wrapped;
  for (const ZUN::vString& name : names) AppendText(wrapped, wrapped.empty() ? "#if defined " : " || defined ", name);
  AppendText(wrapped, "\n", text, "\n#endif\n");
  return wrapped;
}

}  // namespace

vStatus vStageAssembler::GenerateStage(const vGLSLDeclarationWriter* writer, vShaderSources& sources,
                                       const Stage& stage, vShaderConcatenation* target) {
  vResourceManager* resources = vResourceManager::GetInstance();
  if (!target || !writer || !resources) return kStatusFail;

  vStageAssembler assembler(*writer, stage, *target);
  const auto& storageBuffers = stage.declarations.storageBuffers;

  assembler._AppendSection("StageHeader", writer->GetBindPointDefines());
  assembler._AppendSection("Uniforms", assembler._WritePushConstants());
  assembler._AppendConstantBlocks(*resources);
  assembler._AppendSection("Samplers", assembler._WriteSamplers() + assembler._WriteCubeMapFunctions());
  assembler._AppendSection("Images", assembler._WriteImages());
  for (const auto& buffer : storageBuffers) {
    if (!_NeedsClientStructure(buffer)) {
      assembler._AppendSection("UnorderedBuffers", assembler._WriteUnorderedBuffers(buffer));
    }
  }
  assembler._AppendSection("TextureBuffers", assembler._WriteTextureBuffers());
  assembler._AppendSection("AccelerationStructures", assembler._WriteAccelerationStructures());
  if (!stage.streams.empty()) target->Append("InputOutputs", assembler._WriteInputOutputs(stage.streams));

  const std::span<const ZUN::vString> names = stage.sourceNames;
  // Without a client start all names count as the engine's and the second loop has nothing to do.
  // A start past the end is clamped: 5 with three names becomes 3.
  const size_t clientStart = std::min(stage.clientSourceStart.value_or(names.size()), names.size());
  for (const ZUN::vString& name : names.first(clientStart)) {
    if (Failed(sources.AppendClientShader(name.GetString(), *target))) return kStatusFail;
  }
  for (const auto& buffer : storageBuffers) {
    if (_NeedsClientStructure(buffer)) assembler._InsertAfterStructures(buffer);
  }
  // Nothing of the engine's follows the client's text, so none of its directives reaches the engine's code. Its
  // structures are not the engine's to use: a storage buffer may only have those of the engine's sources.
  if (stage.clientSourceStart) target->BeginClientText();
  for (const ZUN::vString& name : names.subspan(clientStart)) {
    if (Failed(sources.AppendClientShader(name.GetString(), *target))) return kStatusFail;
  }
  return kStatusOk;
}

void vStageAssembler::_AppendSection(std::string_view name, std::string_view text) {
  if (!text.empty()) m_target.Append(name, text);
}

// One block writer serves the whole loop, because it remembers which structures it has written.
// Alongside the blocks grows a shader function that points the device-address blocks at their
// data; its parameter holds 16 offsets, so such a block needs an index below 16.
void vStageAssembler::_AppendConstantBlocks(vResourceManager& resources) {
  vConstantBlockWriter blockWriter(m_writer);
  std::string initializer = "void SBInitConstantBuffers(in uint64_t iUniformsAddr, in uint iUniformsOffsets[16])\n{\n";

  for (uint32_t index = 0; index < m_declarations.constantBlocks.Count(); ++index) {
    const Declarations::ConstantBlock& block = m_declarations.constantBlocks[index];
    // Skipped blocks still use up their index, so a block has the same binding in every stage: if
    // the second of three is absent here, the others keep 0 and 2.
    if (!_IsInStage(block)) continue;
    const ZUN::vSmartPtr buffer =
        dynamic_cast<vConstantBuffer*>(resources.Get("ConstantBuffer", block.name.GetString()));
    // Also null when the resource of that name is of another type.
    if (!buffer) continue;

    const vConstantBufferDesc& desc = buffer->GetDesc();
    const std::string text = blockWriter.WriteConstantBuffer(desc, static_cast<uint16_t>(index), block.isDeviceAddress);
    m_target.Append(block.name, WrapInConditions(block.conditionNames, text));
    m_target.SetBlockBytes(desc.name.View(), static_cast<uint32_t>(desc.defaultData.Size()));
    if (block.isDeviceAddress) {
      AppendText(initializer, "  ", desc.blockName, " = ", block.name, "(iUniformsAddr + iUniformsOffsets[",
                 std::to_string(index), "]);\n");
    }
  }
  // Ray tracing stages get the function even if no block is addressed, with an empty body, so a
  // call to it still resolves.
  if (vShader::IsRayTracing(m_stage)) m_target.Append("ConstantBuffers", initializer + "}", /*mayAddress=*/true);
}

bool vStageAssembler::_IsBuiltinTypeName(std::string_view type) { return IsGlslBuiltinTypeName(type); }

// One member of a structure type is enough. A buffer without members counts as needing none.
bool vStageAssembler::_NeedsClientStructure(const Declarations::BufferBlock& buffer) {
  return !std::ranges::all_of(buffer.members, _IsBuiltinTypeName, &vEffectNamePair::second);
}

void vStageAssembler::_InsertAfterStructures(const Declarations::BufferBlock& buffer) {
  if (!_IsInStage(buffer)) return;
  uint64_t position = 0;
  // The position only moves forward, so it ends behind the last structure found, whatever the
  // order of the members. If A ends at 100 and B at 200, members B, A give 201: A is not found
  // after that, and the position stays.
  for (const auto& [name, type, line] : buffer.members) {
    if (_IsBuiltinTypeName(type)) continue;
    const uint64_t end = _FindStructureEnd(type, position);
    if (end != kNotFound) position = end + 1;
  }
  // A stage that defines none of the structures has no use for the buffer.
  if (position != 0) m_target.Insert(position, "\n\n" + _WriteUnorderedBuffers(buffer));
}

uint64_t vStageAssembler::_FindStructureEnd(std::string_view type, uint64_t start) const {
  // The last definition, since the preprocessor may choose among several.
  const std::string head = JoinText("struct ", type);
  uint64_t position = kNotFound;
  for (uint64_t hit = m_target.Find(head, start); hit != kNotFound; hit = m_target.Find(head, hit + 1)) {
    // Rejects a longer name that merely begins with the type, such as "struct LightList" when
    // "struct Light" is sought.
    if (!IsIdentifierCharacter(m_target.GetSource()[hit + head.size()])) position = hit;
  }
  // Steps from the definition to its opening brace, the next closing brace and the semicolon after
  // it. A token that is missing leaves kNotFound, which ends the search.
  for (const char* token : {"{", "}", ";"}) {
    if (position != kNotFound) position = m_target.Find(token, position);
  }
  return position;
}
