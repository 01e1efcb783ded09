/*
 * Logs failed checks with their source position; a fatal error then aborts, while a null pointer
 * returns to the caller.
 */
#include "kernel/vAssert.h"

#include <cstdlib>

#include "kernel/vLog.h"

void ZEKFatalError(const char* message, const char* file, int line) {
  ZUN::LogDefault(ZUN::kLogError, "Fatal error: %s (%s:%d)", message, file, line);
  std::abort();
}

void ZUN::ReportNullPointer(const char* argument, const char* file, int line) {
  LogDefault(kLogWarning, "Null pointer: %s (%s:%d)", argument, file, line);
}
