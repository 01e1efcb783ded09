/*
 * Picks the writer for one graphics API and, under OpenGL, for the configured version code. Vulkan
 * is settled before the code is read; the reduced and desktop levels may be wrapped in a variant
 * that does without uniform blocks.
 */
#include "shaders/glsl/vGLSLDeclarationWriter.h"

#include "graphics/vRasterizerManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "shaders/glsl/GLSLWriterVariants.h"
#include "shaders/glsl/vGLSLVulkanWriter.h"

namespace {

constexpr uint32_t kESVersionCode = 0;
constexpr uint32_t kReducedVersionCode = 1;

template <class Writer>
std::unique_ptr<vGLSLDeclarationWriter> CreateWithOrWithoutBlocks() {
  // Read on every call, unlike the version code, which is kept after the first.
  if (vRasterizerManager::s_UBOEmulation) return std::make_unique<vGLSLNoUBOWriter<Writer>>();
  return std::make_unique<Writer>();
}

}  // namespace

std::unique_ptr<vGLSLDeclarationWriter> vGLSLDeclarationWriter::Create(EGraphicsAPI api) {
  const vRenderEngineConfig* config = vRenderEngineConfigManager::GetInstance();
  if (!config) return nullptr;
  if (api == EGraphicsAPI::Vulkan) return std::make_unique<vGLSLVulkanWriter>();
  if (api != EGraphicsAPI::OpenGL) return nullptr;

  // A process keeps the level that it first asked for.
  static const uint32_t kVersionCode = config->GetOpenGLVersion();
  if (kVersionCode == kESVersionCode) return std::make_unique<vGLSLESWriter>();
  if (kVersionCode == kReducedVersionCode) return CreateWithOrWithoutBlocks<vGLSLReducedWriter>();
  // An upper bound rather than an equality: code 0 would pass it too, so the ES test must come
  // first.
  if (kVersionCode <= vRenderEngineConfig::kDesktopVersionCode) return CreateWithOrWithoutBlocks<vGLSLDesktopWriter>();
  return nullptr;
}
