#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

/// A new, empty directory, which is removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  /// The full path of `name`, whether or not it exists.
  std::string PathOf(std::string_view name) const { return m_path / name; }
  /// Writes a file, with the directories that lead to it, and returns its full path.
  std::string Write(std::string_view name, std::string_view contents) const;
  /// The contents of a file; "" when there is none.
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path m_path;
};

}  // namespace test
