#pragma once

#include <string>
#include <string_view>

#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// A file path, which may be given in Windows form: backslashes become slashes, and a path with a drive letter
/// becomes relative to the working directory.
class VRENDER_API MUVSysPath {
 public:
  MUVSysPath() = default;
  explicit MUVSysPath(std::string_view path);

  /// The last component.
  std::string GetName() const;
  /// Fails for a bare name.
  vStatus GetParent(MUVSysPath& parent) const;
  /// Adds `tail` below this path, even if it starts with a slash.
  MUVSysPath& Append(const MUVSysPath& tail);
  const std::string& ToString() const { return m_path; }

 private:
  std::string m_path;
};
