/*
 * Words declarations for Vulkan, where a resource is placed by descriptor set and binding. The
 * sets are written as macro names, so the text of GetBindPointDefines must come before any
 * declaration that uses them. The bind point decides whether a declaration exists at all: most
 * methods return nothing for one they do not serve. Whatever is not overridden here keeps its
 * desktop wording.
 */
#include "shaders/glsl/vGLSLVulkanWriter.h"

#include "BackendQueries.h"
#include "shaders/Text.h"

namespace {

using EBindPoint = vDescriptorSet::EBindPoint;

constexpr std::string_view kMaterialSet = "set = eBindPoint_MaterialResources";

}  // namespace

// These numbers have to match the set indices of the pipeline layout with which the shader is
// used.
std::string vGLSLVulkanWriter::GetBindPointDefines() const {
  return "\n"
         "#define eBindPoint_PassResources 0\n"
         "#define eBindPoint_MaterialResources 1\n"
         "#define eBindPoint_Samplers 2\n"
         "#define eBindPoint_ConstantBuffer 3\n";
}

const char* vGLSLVulkanWriter::GetSamplerTypeName(vEffectSamplerType type) const {
  return type <= vEffectSamplerType::UTexture2DMS ? GetKeyword(type) : nullptr;
}

std::string vGLSLVulkanWriter::GetSamplerLayout(const vGLSLBindingDesc& desc) const {
  // Any bind point but Samplers falls through to the material set, which in turn gives empty text
  // unless it is MaterialResources.
  if (desc.bindPoint != EBindPoint::Samplers) return _MaterialUniform(desc, {});
  return _Layout({"set = eBindPoint_Samplers", _BindingItem(desc)}) + "uniform ";
}

std::string vGLSLVulkanWriter::GetStorageBufferDeclaration(const vGLSLBindingDesc& desc) const {
  return _StorageBufferDeclaration(kMaterialSet, desc);
}

std::string vGLSLVulkanWriter::GetImageDeclaration(const vGLSLBindingDesc& desc) const {
  if (desc.bindPoint != EBindPoint::MaterialResources) return {};
  const std::string layout = _Layout({kMaterialSet, OrEmpty(GetImageFormatName(desc.imageFormat)), _BindingItem(desc)});
  return JoinText(_MemoryQualifiers(desc), layout, "uniform ");
}

std::string vGLSLVulkanWriter::GetTextureBufferDeclaration(const vGLSLBindingDesc& desc) const {
  return _MaterialUniform(desc, "samplerBuffer");
}

std::string vGLSLVulkanWriter::GetAccelerationStructureDeclaration(const vGLSLBindingDesc& desc) const {
  const bool isStandard = IsFeatureSupported(vCapabilitiesManager::Feature::RayTracingEXT);
  // Without the EXT feature the NV type is assumed, with no further test.
  return _MaterialUniform(desc, isStandard ? "accelerationStructureEXT" : "accelerationStructureNV");
}

std::string vGLSLVulkanWriter::BeginPushConstants() const { return "layout( push_constant ) uniform constants\n{\n"; }

std::string vGLSLVulkanWriter::GetMemberDeclaration(std::string_view type, std::string_view name) const {
  // A member of the push-constant block, hence no "uniform", which the desktop writer needs for
  // its loose uniforms.
  return JoinText("  ", type, " ", name, ";\n");
}

std::string vGLSLVulkanWriter::EndPushConstants(std::string_view instance) const {
  return JoinText("} ", instance, ";\n");
}

std::string vGLSLVulkanWriter::BeginConstantBuffer(const vGLSLBindingDesc& desc) const {
  if (desc.bindPoint != EBindPoint::ConstantBuffer) return {};
  // A buffer reference is reached through an address, so it takes neither set nor binding.
  if (desc.isBufferReference) return "layout (std140, buffer_reference) buffer ";
  // The binding is written without a test for kNone, so the caller must supply one.
  return JoinText("layout (std140, set = eBindPoint_ConstantBuffer, binding = ", std::to_string(desc.binding),
                  ") uniform ");
}

std::string vGLSLVulkanWriter::_MaterialUniform(const vGLSLBindingDesc& desc, std::string_view type) const {
  if (desc.bindPoint != EBindPoint::MaterialResources) return {};
  return JoinText(_Layout({kMaterialSet, _BindingItem(desc)}), "uniform ", type);
}
