#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/vShader.h"
#include "graphics/vShaderPipeline.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// Translates GLSL to SPIR-V ahead of vGraphicsCore::CreateShader. It needs no device. One thread at a time.
class VRENDER_API vSLToSPIRVManager {
 public:
  /// Null until CreateInstance.
  static vSLToSPIRVManager* GetInstance();
  static void CreateInstance();
  static void DestroyInstance();

  /// Compiles one stage. On failure it logs the compiler's message and leaves `spirv` empty.
  /// The code keeps the names of its resources: they get their final bindings from the layout of the pipeline that
  /// the shader joins, which for a hit shader is not the one given here. `sections` locate the compiler's messages.
  vStatus Translate(const vShaderPipeline::Desc::PipelineLayout& layout, std::string_view source,
                    const vArray<vShader::Macro>& macros, vShader::Stage stage, vArray<uint32_t>& spirv,
                    const vShaderConcatenation* sections = nullptr) const;
};
