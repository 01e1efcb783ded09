// The sections that declare a stage's resources.

#include "shaders/Text.h"
#include "shaders/glsl/vStageAssembler.h"

std::string vStageAssembler::_WritePushConstants() const {
  if (m_declarations.pushConstants.IsEmpty()) return {};
  std::string text = m_writer.BeginPushConstants();
  for (const auto& constant : m_declarations.pushConstants) {
    text += m_writer.GetMemberDeclaration(OrEmpty(m_writer.GetParameterTypeName(constant.type)), constant.name);
  }
  return text + m_writer.EndPushConstants("PushConstants");
}

namespace {
/// SBNoTexture: the ID of a texture that the material lacks.
constexpr std::string_view kNoTexture = "0xFFFFFFFFu";
}  // namespace

// Textures, texture buffers and acceleration structures are declared in every stage, whatever their stage mask.
std::string vStageAssembler::_WriteSamplers() const {
  std::string text;
  // It asks for each ID alone: a copy of the material's whole list would weigh as much as the rest of a hit stage.
  std::string initializer = "uint SBMaterialTexture(uint iTexture);\nvoid SBInitTextures()\n{\n";
  uint32_t textureIDCount = 0;
  for (const auto& texture : m_declarations.textures) {
    if (texture.isTextureID) {
      AppendText(text, "uint ", texture.name, ";\n");
      // Its place among the material's textures, which vTexture turns into the program's, or none where it has none.
      const std::string place = std::to_string(textureIDCount++);
      AppendText(initializer, texture.name, " = SBMaterialTexture(", place, "u) == ", kNoTexture, " ? ", kNoTexture,
                 " : ", place, "u;\n");
      continue;
    }
    const std::string layout = m_writer.GetSamplerLayout({.binding = texture.binding, .location = texture.location});
    if (layout.empty()) return text;
    if (const char* type = m_writer.GetSamplerTypeName(texture.samplerType)) {
      AppendText(text, layout, type, " ", texture.name, texture.isArray ? "[]" : "", ";\n");
    }
  }
  if (vShader::IsRayTracing(m_stage)) AppendText(text, initializer, "}");
  return text;
}

std::string vStageAssembler::_WriteCubeMapFunctions() const {
  std::string text;
  for (const auto& texture : m_declarations.textures) {
    // The functions take no index, so they would not compile for an array of textures.
    if (texture.isArray) continue;
    if (texture.samplerType == vEffectSamplerType::SamplerCube) m_writer.WriteCubeMapSampling(texture.name, text);
    if (texture.samplerType == vEffectSamplerType::SamplerCubeArray) {
      m_writer.WriteCubeMapArraySampling(texture.name, text);
    }
  }
  return text;
}

std::string vStageAssembler::_WriteImages() const {
  std::string text;
  for (const auto& image : m_declarations.images) {
    if (!_IsInStage(image)) continue;
    const std::string prefix = m_writer.GetImageDeclaration({.binding = image.binding,
                                                             .location = image.location,
                                                             .memoryQualifiers = image.memoryQualifiers,
                                                             .imageFormat = image.format});
    AppendText(text, prefix, OrEmpty(m_writer.GetImageTypeName(image.imageType)), " ", image.name, ";\n");
  }
  return text;
}

std::string vStageAssembler::_WriteUnorderedBuffers(const Declarations::BufferBlock& buffer) const {
  if (!_IsInStage(buffer)) return {};
  if (buffer.isHitEffects) {
    m_target.AddClientBuffer(buffer.instanceName.IsEmpty() ? buffer.name.View() : buffer.instanceName.View());
  }
  std::string text = m_writer.GetStorageBufferDeclaration({.binding = buffer.binding,
                                                           .memoryQualifiers = buffer.memoryQualifiers,
                                                           .blockLayout = buffer.layout,
                                                           .isBufferReference = buffer.isBufferReference});
  AppendText(text, buffer.name, "{\n  ");
  for (const auto& [name, type, line] : buffer.members) AppendText(text, "  ", type, " ", name, ";\n");
  AppendText(text, "} ", buffer.instanceName, ";\n");
  return text;
}

std::string vStageAssembler::_WriteTextureBuffers() const {
  std::string text;
  for (const auto& buffer : m_declarations.textureBuffers) {
    const std::string prefix =
        m_writer.GetTextureBufferDeclaration({.binding = buffer.binding, .location = buffer.location});
    if (prefix.empty()) break;
    AppendText(text, prefix, " ", buffer.name, ";\n");
  }
  return text;
}

std::string vStageAssembler::_WriteAccelerationStructures() const {
  std::string text;
  for (const auto& structure : m_declarations.accelerationStructures) {
    const std::string prefix = m_writer.GetAccelerationStructureDeclaration({.binding = structure.binding});
    if (prefix.empty()) break;
    AppendText(text, prefix, " ", structure.name, ";\n");
  }
  return text;
}
