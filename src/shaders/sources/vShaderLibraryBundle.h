#pragma once

#include "host/MUVSysRsc.h"
#include "shaders/sources/vShaderLibrary.h"

/// Provides the shaders of the application's archive, and otherwise loose files under the same sub-paths.
class vShaderLibraryBundle : public vShaderLibrary {
 public:
  /// Opens the archive under the directory that "ZEKInstallPath" names. It is no error if there is none.
  explicit vShaderLibraryBundle(vShaderAccessConfig access);

  vStatus GetSource(const char* name, std::string& resolvedName, std::string& text) override;
  bool Exists(const char* name) override;

 private:
  /// Null when the shader is nowhere. `fileName` is the name with its extension and without its folder.
  MUVSysRsc _Open(const char* iShaderName, std::string& fileName) const;
  MUVSysRscSearchPath _BuildSearchPath(const MUVSysPath& file) const;

  const vShaderAccessConfig m_access;
  MUVSysRscArchive m_archive;
};
