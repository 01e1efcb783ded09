#pragma once

#include "host/vSAXDefaultBuffer.h"
#include "kernel/vLog.h"

/// The XML namespace of every file of the effect family.
inline constexpr const char* kEffectNamespace = "urn:qova0";

/// A value buffer that reports on the effect channel.
class vSAXFxValueBuffer final : public vSAXDefaultBuffer {
 public:
  void LogMessage(const char* text) const override { ZUN::LogQova(ZUN::kLogError, "%s", text); }

  void LogBadValue(const char* text, const char* typeName) const override {
    ZUN::LogQova(ZUN::kLogError, "Error line %d : %s is not a possible value for %s type ", static_cast<int>(GetLine()),
                 text, typeName);
  }
};
