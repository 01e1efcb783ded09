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

}  // namespace ZUN
