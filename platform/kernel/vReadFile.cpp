#include "kernel/vReadFile.h"

#include <filesystem>
#include <fstream>

namespace ZUN {

std::optional<std::string> ReadWholeFile(const char* path) {
  if (!path) return std::nullopt;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size >= UINT32_MAX) return std::nullopt;
  std::string bytes(size, '\0');
  if (!std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size)))
    return std::nullopt;
  return bytes;
}

const char* FindWideEncoding(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16 with a byte-order mark";
  // One NUL in the first pair, not two: a text of NULs is no text at all, which its reader tells as such.
  if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0')) return "UTF-16";
  return nullptr;
}

}  // namespace ZUN
