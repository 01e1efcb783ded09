#pragma once

#include "kernel/vExport.h"

/// Logs a broken invariant and ends the process.
[[noreturn]] VRENDER_API void ZEKFatalError(const char* message, const char* file, int line);

namespace ZUN {

VRENDER_API void ReportNullPointer(const char* argument, const char* file, int line);

}  // namespace ZUN

/// An invariant that is checked in every build.
#define VRENDER_VERIFY(condition) ((condition) ? void() : ZEKFatalError(#condition, __FILE__, __LINE__))

/// True for a pointer that is set; a null one is logged by name:
///   if (!VRENDER_CHECK_POINTER(node)) return kStatusFail;
#define VRENDER_CHECK_POINTER(pointer) \
  ((pointer) ? true : (ZUN::ReportNullPointer(#pointer, __FILE__, __LINE__), false))
