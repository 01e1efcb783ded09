#pragma once

#include "shaders/glsl/vGLSLDesktopWriter.h"

/// Vulkan GLSL, with descriptor sets, a push-constant block and acceleration structures.
class vGLSLVulkanWriter : public vGLSLDesktopWriter {
 public:
  std::string GetBindPointDefines() const override;
  const char* GetSamplerTypeName(vEffectSamplerType type) const override;

  std::string GetSamplerLayout(const vGLSLBindingDesc& desc) const override;
  std::string GetStorageBufferDeclaration(const vGLSLBindingDesc& desc) const override;
  std::string GetImageDeclaration(const vGLSLBindingDesc& desc) const override;
  std::string GetTextureBufferDeclaration(const vGLSLBindingDesc& desc) const override;
  std::string GetAccelerationStructureDeclaration(const vGLSLBindingDesc& desc) const override;

  std::string BeginPushConstants() const override;
  std::string GetMemberDeclaration(std::string_view type, std::string_view name) const override;
  std::string EndPushConstants(std::string_view instance) const override;

  std::string BeginConstantBuffer(const vGLSLBindingDesc& desc) const override;

 private:
  /// A uniform of the material's descriptor set; nothing for any other bind point.
  std::string _MaterialUniform(const vGLSLBindingDesc& desc, std::string_view type) const;
};
