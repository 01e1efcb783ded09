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
  uint32_t _SelectBasePass(bool) const override { return 0; }
};
