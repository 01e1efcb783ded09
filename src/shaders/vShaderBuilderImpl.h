#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/vQOVALoader.h"
#include "graphics/vRasterizerManager.h"
#include "shaders/cache/vShaderCacheMap.h"
#include "shaders/permutation/vPermutationBuilder.h"
#include "shaders/sources/vShaderSources.h"
#include "shaders/vShaderBuilder.h"

namespace ZUN {
class vJSONParser;
}

/// The one implementation of the shader builder.
class vShaderBuilderImpl final : public vShaderBuilder {
 public:
  /// For the archive providers created from now on.
  static vShaderAccessConfig s_accessConfig;

  vShaderBuilderImpl();
  ~vShaderBuilderImpl() override;

  void RebuildInternals() override;
  vStatus ReloadConfiguration(const char* name) override;
  vStatus Refresh(bool full) override;
  vStatus ReloadEffects(const char* effectName, vArray<ZUN::vString>& results) override;
  vStatus ReloadEffect(const char* effectName) override;
  bool ShaderExists(const char* name) override;
  bool GetShaderSource(const char* name, ZUN::vString& text) override;

  vStatus GetRayTracingShader(handletd<vShaderPipeline>* pipeline, handletd<vShader>* rayGeneration,
                              handletd<vShader>* miss, const vArray<vHitGroupShaders>* hitGroups,
                              vResourcesGenerationDescription* declarations, const char* effect, const char* technique,
                              const char* pass, handletd<vShaderOptions> options,
                              handletd<vPassParameters> passParameters, bool introspection, bool bindless) override;
  vStatus GetHitGroupShaders(vMaterial* material, vHitGroupShaders* hitGroup,
                             vResourcesGenerationDescription* declarations, const char* effect, const char* technique,
                             const char* pass, handletd<vShaderOptions> options,
                             handletd<vPassParameters> passParameters, bool introspection, bool bindless) override;
  vStatus GetShader(handletd<vShaderPipeline>* pipeline, vResourcesGenerationDescription* declarations,
                    const char* effect, const char* technique, const char* pass, handletd<vShaderOptions> options,
                    handletd<vPassParameters> passParameters, bool introspection, bool bindless) override;
  void ClearCache() override;

  void PrebuildStartupCache() override;
  vStatus DumpCache(const char* path) override;
  vStatus InitCache(const char* path) override;

 private:
  using EffectNames = vShaderCacheMap::EffectNames;

  struct Answer {
    vStatus status = kStatusFail;
    const vShaderProgram* program = nullptr;
  };

  /// The name of a cache file, and whether it is in use.
  struct CacheFile {
    std::string name;
    bool isEnabled = false;
  };

  static constexpr const char* kDefaultCacheName = "SBCache";

  static std::string _InTempDirectory(std::string_view name);
  vStatus _ReadConfiguration(const char* name);
  vStatus _AddProvider(const ZUN::vJSONParser& configuration);
  static vShaderOptions::Handle _ReadOptionList(const ZUN::vJSONParser& parser, uint32_t object, const char* key);
  vStatus _AppendInternalShaders();
  void _OnRasterizerEvent(vRasterizerManager::DeviceEvent event);
  static bool _ReloadEffect(const char* type, vQOVALoader::EFormat format, const char* name);
  static void _ForEachLoadedEffect(const std::function<void(vEffect&)>& visit);

  vPermutationBuilder _GetPermutationBuilder();
  Answer _Answer(const vShaderCacheKey& key, const vPermutationRequest& request,
                 vResourcesGenerationDescription* declarations);
  const vShaderProgram* _GetErrorEffectProgram(const vPermutationRequest& failed);
  /// Of the error effect, built when first asked for and kept until the next Refresh.
  struct ErrorShaders {
    std::unique_ptr<vShaderProgram> program;
    bool isBuilt = false;
  };
  /// Those of vStageCompiler::Toolkit, of the error effect's technique.
  const vShaderProgram* _GetErrorShaders(const char* technique, ErrorShaders& shaders);
  void _CreateErrorPipeline();
  /// Deletes the programs of one effect, or of all for null, except for those that only `keptEffects` use.
  void _ClearCache(const char* effectName, const EffectNames& keptEffects);

  // From the configuration.
  bool m_isConfigured = false;
  std::string m_version;
  std::vector<std::string> m_internalShaders;
  ZUN::vString m_fallbackShader;
  CacheFile m_dumpFile;
  CacheFile m_initFile;
  vShaderOptions::Handle m_defaultOptions;

  std::unique_ptr<vGLSLDeclarationWriter> m_openGLWriter;
  std::unique_ptr<vGLSLDeclarationWriter> m_vulkanWriter;
  vShaderSources m_sources;
  ZUN::vSmartPtr<vShaderConcatenation> m_concatenation;  // the internal shaders, with which every stage starts
  vShaderCacheMap m_programs;
  vShaderCacheMap m_errorEffectPrograms;  // apart, so that a failed request is built afresh each time
  ErrorShaders m_errorRasterShaders;
  ErrorShaders m_errorHitGroup;
  std::set<std::string, std::less<>> m_reportedFaults;  // key texts of the failed requests told since the last clearing
  vRasterizerManager::CallbackId m_eventCallback = 0;
};
