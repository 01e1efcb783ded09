#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/TempDir.h"

namespace test {

/// A copy of the engine's data folder, which the engine takes for its own while the object lives: for tests of what
/// the engine does when one of its own files is changed or missing, which no host's file can do.
class EngineDataCopy {
 public:
  EngineDataCopy();
  ~EngineDataCopy();
  EngineDataCopy(const EngineDataCopy&) = delete;
  EngineDataCopy& operator=(const EngineDataCopy&) = delete;

  const std::filesystem::path& Path() const { return m_folder.Path(); }
  /// Replaces or adds a file, by its path in the data folder, such as "config/ShaderBuilder.js".
  std::string Write(std::string_view name, std::string_view contents) const { return m_folder.Write(name, contents); }
  void Remove(std::string_view name) const;

 private:
  TempDir m_folder;
};

}  // namespace test
