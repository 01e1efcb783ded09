#pragma once

#include <optional>
#include <string>

#include "kernel/vExport.h"

namespace ZUN {

/// The bytes of a regular file; nothing when it cannot be opened or read to its end.
VRENDER_API std::optional<std::string> ReadWholeFile(const char* path);

}  // namespace ZUN
