#pragma once

#include "effects/client/vSAXPQOVAHandler.h"

/// Reads a client effect of version 0, whose shaders are not checked: only trusted effects may still use it.
class vSAXPQOVA0Handler : public vSAXPQOVAHandler {
 public:
  /// The first one in the process reads "PQOVA0Config".
  explicit vSAXPQOVA0Handler(const vEffectDesc* baseDesc);

  /// Both versions have one schema.
  const char* GetSchemaName() const override { return "PQOVA1"; }

  /// Whether the configuration lets the file be read, going by its base name.
  bool IsWhiteListed(const char* path) const;

 protected:
  VersionRange GetSupportedVersionRange() const override { return {0, 0}; }
  /// The base effect's techniques that passes start from, by their position: version 0's raster pass, and the ray-tracing
  /// pass of both versions, whose hit stages run the engine's code around the entry points.
  static constexpr uint32_t kVersion0RasterTechnique = 0;
  static constexpr uint32_t kRayTracingTechnique = 2;

  uint32_t _SelectBasePass(bool isRayTracing) const override {
    return isRayTracing ? kRayTracingTechnique : kVersion0RasterTechnique;
  }
};
