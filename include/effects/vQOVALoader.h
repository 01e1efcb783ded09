#pragma once

#include <cstdint>
#include <memory>

#include "kernel/vExport.h"
#include "kernel/vFlags.h"
#include "kernel/vStatus.h"

class vConstantBuffer;
class vEffect;
struct vEffectDesc;

/// Reads and validates the XML files of effects and constant buffers.
///
/// The engine's life cycle owns the instance. Schemas, constant buffers and shared declarations are found through the
/// resource manager, and shader sources through the shader builder. Any thread may read; one reads at a time.
/// Problems are logged on `ZUN::LogQova`.
class VRENDER_API vQOVALoader {
 public:
  enum class EFormat : uint8_t { Effect, PQOVA_0, PQOVA_1, SceneEffect, ResourceDeclarations };
  using Formats = ZUN::_vFlags<EFormat, uint8_t>;

  /// The "PQOVA_1" effect that stands in for a client effect that cannot be loaded.
  static constexpr const char* kErrorEffectName = "pqovaError";

  /// Also reads the models that client effects inherit from. False when the instance exists.
  static bool CreateInstance();

  /// Compiles the schemas that CreateInstance reads on a thread of its own while it lives, so that CreateInstance finds
  /// them compiled: a host makes one while the graphics back-end starts, which CreateInstance needs and this does not.
  /// It finds them through the resource manager on the caller's thread, and tells nothing: a schema with a fault is
  /// told when it is read. Destroying it waits for the thread; without a thread, nothing is compiled ahead.
  class VRENDER_API SchemasAhead {
   public:
    SchemasAhead();
    ~SchemasAhead();
    SchemasAhead(const SchemasAhead&) = delete;
    SchemasAhead& operator=(const SchemasAhead&) = delete;

   private:
    struct Compilation;
    std::unique_ptr<Compilation> m_compilation;
  };
  /// False when there is no instance.
  static bool DestroyInstance();
  static vQOVALoader* GetInstance();

  /// Gets the effect of that name from the resource manager, trying each of the allowed formats.
  /// With `useErrorEffect`, a client effect that fails to load gives the error effect in place of null.
  static vEffect* LoadEffect(const Formats& formats, const char* name, bool useErrorEffect);

  vQOVALoader();
  virtual ~vQOVALoader();

  /// Reads a file into `out`, named after the file. Scene effects and resource declarations are read once per path.
  /// `out` is untouched on failure, and also, with success reported, while no graphics back-end runs.
  vStatus LoadEffectDesc(const char* path, EFormat format, vEffectDesc& out) const;
  /// Returns a new buffer, or null.
  vConstantBuffer* LoadConstantBuffer(const char* path) const;

 protected:
  /// These only check that a file is well formed: nothing that it refers to is looked up. `out` may be null.
  vStatus ValidateConstantBuffer(const char* path) const;
  vStatus ValidateEffect(const char* path, vEffectDesc* out) const;
  vStatus ValidatePQOVA0(const char* path, vEffectDesc* out) const;
  vStatus ValidatePQOVA1(const char* path, vEffectDesc* out) const;
  vStatus ValidateResourceDeclarations(const char* path, vEffectDesc* out) const;
  vStatus ValidateSceneEffect(const char* path, vEffectDesc* out) const;

 private:
  class Reader;

  void _PreloadInheritableEffects();

  std::unique_ptr<Reader> m_reader;
};
