/*
 * Holds at most one translator for the process, made and dropped on request, which passes GLSL
 * source to gfx::CompileGlsl and hands back the SPIR-V words.
 */
#include "graphics/vSLToSPIRVManager.h"

#include <optional>

#include "graphics/vulkan/spirv/GlslCompiler.h"

namespace {

std::optional<vSLToSPIRVManager> s_instance;

}  // namespace

vSLToSPIRVManager* vSLToSPIRVManager::GetInstance() { return s_instance ? &*s_instance : nullptr; }

void vSLToSPIRVManager::CreateInstance() {
  if (!s_instance) s_instance.emplace();
}

void vSLToSPIRVManager::DestroyInstance() { s_instance.reset(); }

vStatus vSLToSPIRVManager::Translate(const vShaderPipeline::Desc::PipelineLayout&, std::string_view source,
                                     const vArray<vShader::Macro>& macros, vShader::Stage stage,
                                     vArray<uint32_t>& spirv, const vShaderConcatenation* sections) const {
  // Emptied first, so that a failed compile leaves no words of an earlier one.
  spirv.Clear();
  // The last section names the source; without sections the name is empty.
  const std::string_view name =
      sections && !sections->GetSections().empty() ? std::string_view(sections->GetSections().back().name) : "";
  const auto words = gfx::CompileGlsl({stage, name, source, {macros.Data(), macros.Count()}, sections});
  return ToStatus(words && spirv.AppendRange(words->data(), words->size()));
}
