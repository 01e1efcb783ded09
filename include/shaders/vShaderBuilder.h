#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/vShader.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"

class vMaterial;
class vPassParameters;
class vShaderOptions;
struct vShaderPipeline;
struct vResourcesGenerationDescription;

/// Turns an effect, a technique, a pass and a set of options into a GPU program, and caches each such permutation.
///
/// A singleton that the renderer's life cycle creates and destroys. It reads the "Config" resource "ShaderBuilder" when
/// it is created, so the back-end and the resource manager, with the types "Config" and "Shader", must exist by then.
/// No lock is taken: one thread at a time.
///
/// The three requests answer `kStatusOk` with the program asked for, `kStatusErrorEffect` when that could not be built
/// and the program of the effect "error" stands in, and `kStatusFail`, with the handles untouched, when neither could.
/// A request whose effect does not load, or has no such technique or pass, is told once until the cache is next
/// cleared; like any request that the error program answers, it is neither cached nor written to the cache file.
/// The builder owns every shader and pipeline that it hands out, until their effect is reloaded or the cache cleared.
class VRENDER_API vShaderBuilder {
 public:
  static constexpr vStatus kStatusErrorEffect = kStatusFalse;

  /// Does nothing when the builder exists.
  static bool CreateInstance();
  /// Also forgets the access configuration. False when there was no builder.
  static bool DestroyInstance();
  /// Null before `CreateInstance` and after `DestroyInstance`.
  static vShaderBuilder* Instance();

  /// Sets the file extension and the folders under which the archive provider looks shaders up. It reaches only
  /// providers that are created afterwards, so call it before `CreateInstance`.
  static void SetShaderAccessConfig(const char* extension, const char** subPaths, unsigned int count);

  /// The `introspection` argument of the requests, from the back-end's configuration.
  static bool IsIntrospectionEnabled();
  /// The `bindless` argument of the requests, from the back-end's capabilities.
  static bool IsBindlessSupported();

  vShaderBuilder(const vShaderBuilder&) = delete;
  vShaderBuilder& operator=(const vShaderBuilder&) = delete;

  /// Builds the permutations of the cache file that the configuration or "KomUseSBCache" names, if any. Building loads
  /// effects, so the life cycle calls this once both the builder and the effect loader exist.
  virtual void PrebuildStartupCache() = 0;

  /// Takes a new source concatenation from the back-end and appends the internal shaders to it.
  virtual void RebuildInternals() {}
  /// Reads another "Config" resource and refreshes. A provider that it names is asked after the earlier ones.
  virtual vStatus ReloadConfiguration(const char* name) = 0;

  /// The pipeline of a ray-tracing pass together with the given hit groups. Programs are told apart by their hit groups
  /// and pass parameters as well as by effect, technique, pass and options.
  virtual vStatus GetRayTracingShader(handletd<vShaderPipeline>* pipeline, handletd<vShader>* rayGeneration,
                                      handletd<vShader>* miss, const vArray<vHitGroupShaders>* hitGroups,
                                      vResourcesGenerationDescription* declarations, const char* effect,
                                      const char* technique, const char* pass, handletd<vShaderOptions> options,
                                      handletd<vPassParameters> passParameters, bool introspection, bool bindless) = 0;
  /// The hit shaders of a pass, compiled against the declarations of the material's effect merged with those of
  /// `effect`. With `kStatusErrorEffect`, `hitGroup` is the error effect's, which answers rays in its one colour.
  virtual vStatus GetHitGroupShaders(vMaterial* material, vHitGroupShaders* hitGroup,
                                     vResourcesGenerationDescription* declarations, const char* effect,
                                     const char* technique, const char* pass, handletd<vShaderOptions> options,
                                     handletd<vPassParameters> passParameters, bool introspection, bool bindless) = 0;
  /// The pipeline of a raster or compute pass. Technique and pass are matched ignoring case.
  virtual vStatus GetShader(handletd<vShaderPipeline>* pipeline, vResourcesGenerationDescription* declarations,
                            const char* effect, const char* technique, const char* pass,
                            handletd<vShaderOptions> options, handletd<vPassParameters> passParameters,
                            bool introspection, bool bindless) = 0;

  /// Forgets all shader texts, tells the refresh listeners and reloads every loaded effect. `full` changes nothing.
  virtual vStatus Refresh(bool full) = 0;
  /// Reads the named effect's file again (every loaded effect's for null) and drops its programs. An effect whose file
  /// cannot be read stays as it is, with its programs. `results` is left untouched.
  virtual vStatus ReloadEffects(const char* effectName, vArray<ZUN::vString>& results) = 0;
  virtual vStatus ReloadEffect(const char* effectName) = 0;

  /// Writes the list of cached permutations as JSON. An existing file is replaced only by a complete one.
  virtual vStatus DumpCache(const char* path) = 0;
  /// Builds every permutation of a file written by `DumpCache`, found as a "Config" resource; null means "SBCache" in
  /// the temporary directory. Fails, building nothing, when the file's "Version" is not the configuration's.
  /// Hit shaders are left to their first use.
  virtual vStatus InitCache(const char* path) = 0;

  virtual bool ShaderExists(const char* name) = 0;
  /// False, with an empty text, when no provider has the shader.
  virtual bool GetShaderSource(const char* name, ZUN::vString& text) = 0;

  /// Deletes the programs of all effects. The loaded effects are rebuilt, so that their materials ask for programs
  /// again when they are next drawn. Between frames.
  virtual void ClearCache() = 0;

  /// Registers a listener that `Refresh` calls before it reloads the effects. Ids of removed listeners are reused.
  int AddRefreshShaderCacheEventCallback(std::function<void()> callback);
  vStatus RemoveRefreshShaderCacheEventCallback(int id);

  virtual ~vShaderBuilder() = default;

 protected:
  vShaderBuilder() = default;

  void _FireRefreshShaderCacheEvent();

 private:
  std::vector<std::function<void()>> m_refreshListeners;  // indexed by id; empty at a free id
  std::vector<int> m_freeListenerIds;
};
