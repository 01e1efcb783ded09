#pragma once

#include <string_view>

/// A path's file name without its last extension, which is what an effect or a constant buffer is called.
/// Either kind of slash separates folders.
constexpr std::string_view GetBaseName(std::string_view path) {
  path.remove_prefix(path.find_last_of("/\\") + 1);
  return path.substr(0, path.rfind('.'));
}
