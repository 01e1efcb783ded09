#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "effects/vEffectKeywords.h"
#include "effects/vEffectPass.h"
#include "graphics/vDescriptorSet.h"
#include "graphics/vGraphicsAPI.h"
#include "graphics/vShader.h"
#include "shaders/vResourcesGenerationDescription.h"

/// What a writer needs to know of one declaration.
struct vGLSLBindingDesc {
  static constexpr uint16_t kNone = vResourcesGenerationDescription::kNone;

  vDescriptorSet::EBindPoint bindPoint = vDescriptorSet::EBindPoint::MaterialResources;
  uint16_t binding = kNone;
  uint16_t location = kNone;
  uint8_t memoryQualifiers = 0;  ///< Bits of `vEffectMemoryQualifier`.
  vEffectImageFormat imageFormat = vEffectImageFormat::None;
  vEffectLayoutQualifier blockLayout = vEffectLayoutQualifier::None;
  bool isBufferReference = false;
};

/// Words GLSL declarations for one graphics API level. A writer never changes, so any thread may use it.
///
/// A name is null where the level has no such thing. A declaration is a prefix, to which the caller appends the type
/// (unless said otherwise) and the name; it is empty where the level, or the bind point, has no such declaration.
class vGLSLDeclarationWriter {
 public:
  /// The writer for what the back-end's configuration reports. Null without a back-end, or for an unknown level.
  static std::unique_ptr<vGLSLDeclarationWriter> Create(EGraphicsAPI api);

  virtual ~vGLSLDeclarationWriter() = default;

  virtual std::string GetBindPointDefines() const { return {}; }

  virtual const char* GetParameterTypeName(vEffectParameter::Type type) const = 0;
  virtual const char* GetSamplerTypeName(vEffectSamplerType type) const = 0;
  virtual const char* GetImageTypeName(vEffectImageType type) const = 0;
  virtual const char* GetImageFormatName(vEffectImageFormat format) const = 0;
  virtual const char* GetMemoryQualifierName(vEffectMemoryQualifier qualifier) const = 0;
  virtual const char* GetLayoutQualifierName(vEffectLayoutQualifier layout) const = 0;

  virtual std::string GetSamplerLayout(const vGLSLBindingDesc& desc) const = 0;
  virtual std::string GetStorageBufferDeclaration(const vGLSLBindingDesc& desc) const = 0;
  virtual std::string GetImageDeclaration(const vGLSLBindingDesc& desc) const = 0;
  /// These two include the type.
  virtual std::string GetTextureBufferDeclaration(const vGLSLBindingDesc& desc) const = 0;
  virtual std::string GetAccelerationStructureDeclaration(const vGLSLBindingDesc& desc) const = 0;

  virtual std::string BeginPushConstants() const = 0;
  /// The whole line of one push constant.
  virtual std::string GetMemberDeclaration(std::string_view type, std::string_view name) const = 0;
  virtual std::string EndPushConstants(std::string_view instance) const = 0;

  virtual std::string BeginConstantBuffer(const vGLSLBindingDesc& desc) const = 0;
  virtual void EndConstantBuffer(const vGLSLBindingDesc& desc, std::string_view block, std::string_view instance,
                                 std::string& out) const = 0;

  /// The qualifiers of a stage input or output.
  virtual std::string GetInputOutputDeclaration(const vEffectStreamDesc& stream, vShader::Stage stage) const = 0;

  /// Append the functions that sample the named texture along a world-space ray.
  virtual void WriteCubeMapSampling(std::string_view texture, std::string& out) const = 0;
  virtual void WriteCubeMapArraySampling(std::string_view texture, std::string& out) const = 0;

  /// Append the frame of the function with which a geometry stage passes varyings on.
  virtual void BeginCopyVaryings(std::string& out) const = 0;
  virtual void EndCopyVaryings(std::string& out) const = 0;
};
