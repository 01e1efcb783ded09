#pragma once

#include "shaders/sources/vShaderLibrary.h"

/// Provides the files that the resource manager finds as "Shader" resources.
class vShaderLibraryDisk : public vShaderLibrary {
 public:
  vStatus GetSource(const char* name, std::string& resolvedName, std::string& text) override;
  bool Exists(const char* name) override;

  /// Reads a shader file found on disk; `resolvedName` becomes its path. Logs what cannot be read.
  static vStatus ReadFile(const std::string& path, std::string& resolvedName, std::string& text);
};
