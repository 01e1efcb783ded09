#pragma once

#include <cstdarg>
#include <string>

#include "kernel/vExport.h"

namespace ZUN {

/// printf into a string of whatever length it takes.
VRENDER_API std::string Format(const char* format, ...) VRENDER_PRINTF(1, 2);
VRENDER_API std::string FormatList(const char* format, va_list arguments) VRENDER_PRINTF(1, 0);

}  // namespace ZUN
