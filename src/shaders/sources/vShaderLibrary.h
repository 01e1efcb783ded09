#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/vStatus.h"

/// Where the archive provider looks for a shader.
struct vShaderAccessConfig {
  std::string extension;  ///< Appended to every name as it stands, so it brings its own dot.
  std::vector<std::string> subPaths;
};

/// A provider of shader texts by name.
class vShaderLibrary {
 public:
  enum class Type { Unknown = -1, Map = 0, Bundle = 1, Disk = 2 };

  /// Null for any type but `Bundle` and `Disk`.
  static std::unique_ptr<vShaderLibrary> Create(Type type, const vShaderAccessConfig& access);

  virtual ~vShaderLibrary() = default;

  /// `resolvedName` is what the compiler's messages will call the source. The text ends at its first NUL.
  virtual vStatus GetSource(const char* name, std::string& resolvedName, std::string& text) = 0;
  virtual bool Exists(const char* name) = 0;

 protected:
  /// Says so, with the line, where the text of `name` holds a NUL: what follows it is not read.
  static void EndAtFirstNul(std::string& text, const std::string& name);
};
