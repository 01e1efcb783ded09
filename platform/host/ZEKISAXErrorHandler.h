#pragma once

#include <cstdint>
#include <string>

#include "kernel/vExport.h"

struct ZEKSAXProblem {
  std::string path;
  uint32_t line = 0;  ///< 0 when the problem has no place in the file.
  std::string message;
};

/// Receives what a reader finds wrong with a document.
class VRENDER_API ZEKISAXErrorHandler {
 public:
  virtual void Warning(const ZEKSAXProblem& problem) = 0;
  /// The document breaks its schema; reading goes on.
  virtual void Error(const ZEKSAXProblem& problem) = 0;
  /// The document cannot be read any further.
  virtual void FatalError(const ZEKSAXProblem& problem) = 0;

 protected:
  ~ZEKISAXErrorHandler() = default;
};
