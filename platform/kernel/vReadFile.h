#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kernel/vExport.h"

namespace ZUN {

/// The bytes of a regular file; nothing when it cannot be opened or read to its end.
VRENDER_API std::optional<std::string> ReadWholeFile(const char* path);

/// Editors on Windows start UTF-8 files with it. Formats that do not have one pass it over, and say so.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// The encoding of a text that is meant to be UTF-8 but has the NULs of a wider one, "UTF-16" or "UTF-16 with a
/// byte-order mark"; null otherwise. The formats read start with ASCII, so in UTF-16 one of the first two bytes is 0,
/// and only one.
VRENDER_API const char* FindWideEncoding(std::string_view text);

}  // namespace ZUN
