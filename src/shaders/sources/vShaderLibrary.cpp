/*
 * Maps a library type to its provider object and holds the cut at the first NUL that the archive
 * and disk providers both apply before they hand a text out.
 */
#include "shaders/sources/vShaderLibrary.h"

#include <algorithm>

#include "kernel/vLog.h"
#include "shaders/sources/vShaderLibraryBundle.h"
#include "shaders/sources/vShaderLibraryDisk.h"

std::unique_ptr<vShaderLibrary> vShaderLibrary::Create(Type type, const vShaderAccessConfig& access) {
  switch (type) {
    case Type::Bundle: return std::make_unique<vShaderLibraryBundle>(access);
    case Type::Disk: return std::make_unique<vShaderLibraryDisk>();
    default: return nullptr;
  }
}

void vShaderLibrary::EndAtFirstNul(std::string& text, const std::string& name) {
  const size_t nul = text.find('\0');
  if (nul == std::string::npos) return;
  const auto line = std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(nul), '\n') + 1;
  ZUN::LogQova(ZUN::kLogWarning, "%s : the text ends at a NUL byte on line %td; what follows it is not read",
               name.c_str(), line);
  text.resize(nul);
}
