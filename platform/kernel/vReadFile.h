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

/// Where the first byte of `text` stands that begins no sequence of UTF-8 or ends one early, as the letters above
/// ASCII of a text saved as ISO-8859-1 do; nothing when all of it is UTF-8.
VRENDER_API std::optional<size_t> FindNonUtf8(std::string_view text);

}  // namespace ZUN
