#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kernel/vExport.h"

/// The value of an environment variable; null when it is not set.
VRENDER_API const char* ZEKGetEnv(const char* name);

/// The directory for temporary files, ending in "/".
VRENDER_API const char* ZEKGetTempDirectory();

/// Looks for a file in the directories that an environment variable lists, separated by ':' or ';'.
VRENDER_API std::optional<std::string> ZEKGetFilePathFromOfficialVariable(std::string_view fileName,
                                                                          const char* variable);
