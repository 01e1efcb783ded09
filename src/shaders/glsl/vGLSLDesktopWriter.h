#pragma once

#include <initializer_list>

#include "shaders/glsl/vGLSLDeclarationWriter.h"

/// Desktop OpenGL with uniform blocks. Every other level is described by how it differs from this one.
class vGLSLDesktopWriter : public vGLSLDeclarationWriter {
 public:
  vGLSLDesktopWriter();

  const char* GetParameterTypeName(vEffectParameter::Type type) const override;
  const char* GetSamplerTypeName(vEffectSamplerType type) const override;
  const char* GetImageTypeName(vEffectImageType type) const override;
  const char* GetImageFormatName(vEffectImageFormat format) const override;
  const char* GetMemoryQualifierName(vEffectMemoryQualifier qualifier) const override;
  const char* GetLayoutQualifierName(vEffectLayoutQualifier layout) const override;

  std::string GetSamplerLayout(const vGLSLBindingDesc& desc) const override;
  std::string GetStorageBufferDeclaration(const vGLSLBindingDesc& desc) const override;
  std::string GetImageDeclaration(const vGLSLBindingDesc& desc) const override;
  std::string GetTextureBufferDeclaration(const vGLSLBindingDesc& desc) const override;
  std::string GetAccelerationStructureDeclaration(const vGLSLBindingDesc&) const override { return {}; }

  std::string BeginPushConstants() const override { return {}; }
  std::string GetMemberDeclaration(std::string_view type, std::string_view name) const override;
  std::string EndPushConstants(std::string_view) const override { return {}; }

  std::string BeginConstantBuffer(const vGLSLBindingDesc& desc) const override;
  void EndConstantBuffer(const vGLSLBindingDesc& desc, std::string_view block, std::string_view instance,
                         std::string& out) const override;

  std::string GetInputOutputDeclaration(const vEffectStreamDesc& stream, vShader::Stage stage) const override;

  void WriteCubeMapSampling(std::string_view texture, std::string& out) const override;
  void WriteCubeMapArraySampling(std::string_view texture, std::string& out) const override;

  void BeginCopyVaryings(std::string& out) const override;
  void EndCopyVaryings(std::string& out) const override;

 protected:
  /// "layout (a, b)" of the items that are not empty, then `ending`; nothing when all are empty.
  static std::string _Layout(std::initializer_list<std::string_view> items, std::string_view ending = " ");
  /// The type's name when it is among `available`, else null.
  static const char* _NameIfAmong(vEffectSamplerType type, std::initializer_list<vEffectSamplerType> available);

  /// `key` and the binding's number; nothing without a binding or without support for explicit ones.
  std::string _BindingItem(const vGLSLBindingDesc& desc, std::string_view key = "binding=") const;
  std::string _MemoryQualifiers(const vGLSLBindingDesc& desc) const;
  std::string _StorageBufferDeclaration(std::string_view setItem, const vGLSLBindingDesc& desc) const;

  virtual bool _HasStreamQualifier(vEffectStreamQualifier) const { return true; }

 private:
  std::string _GetBindingLayout(const vGLSLBindingDesc& desc) const;
  static void _WriteSamplingFunctions(std::string_view function, std::string_view rayType, std::string_view direction,
                                      std::string_view texture, std::string& out);
  static void _WritePassageMatrix(std::string_view texture, std::string& out);

  bool m_hasExplicitBindings;
};
