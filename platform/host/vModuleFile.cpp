/*
 * Asks the dynamic loader which file this function's own address was loaded from, and falls back
 * to the running program when that gives no existing file.
 */
#include "host/vModuleFile.h"

#include <dlfcn.h>

#include <system_error>

std::filesystem::path FindEngineModule() {
  std::error_code error;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FindEngineModule), &info) && info.dli_fname) {
    std::filesystem::path module = std::filesystem::canonical(info.dli_fname, error);
    if (!error) return module;
  }
  std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  return error ? std::filesystem::path() : program;
}
