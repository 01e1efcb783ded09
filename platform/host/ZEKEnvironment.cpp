/*
 * Reads settings from the process environment: single variables, the temporary directory, and
 * files found through a variable that lists directories.
 */
#include "host/ZEKEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "host/MUVSysPath.h"

const char* ZEKGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

const char* ZEKGetTempDirectory() {
  // One buffer per thread: the returned pointer holds until the same thread calls again.
  static thread_local std::string s_directory;
  const char* configured = ZEKGetEnv("TMPDIR");
  s_directory = configured && *configured ? configured : P_tmpdir;
  if (!s_directory.ends_with('/')) s_directory += '/';
  return s_directory.c_str();
}

std::optional<std::string> ZEKGetFilePathFromOfficialVariable(std::string_view fileName, const char* variable) {
  const char* value = ZEKGetEnv(variable);
  for (std::string_view list = value ? value : ""; !list.empty();) {
    const std::string_view directory = list.substr(0, list.find_first_of(":;"));
    // Also drops the separator, which the last directory lacks. An empty entry, as in "a::b",
    // stands for the working directory.
    list.remove_prefix(std::min(list.size(), directory.size() + 1));
    const std::string path = MUVSysPath(directory).Append(MUVSysPath(fileName)).ToString();
    if (std::error_code ignored; std::filesystem::is_regular_file(path, ignored)) return path;
  }
  return std::nullopt;
}
