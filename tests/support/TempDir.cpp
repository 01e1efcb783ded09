/*
 * Creates a uniquely named directory below the system's temporary folder, and writes and reads
 * files by names relative to it.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>

#include "kernel/vAssert.h"
#include "kernel/vReadFile.h"

namespace test {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "vrender-XXXXXX";
  // mkdtemp replaces the X's in the string itself, so the path is taken from it afterwards.
  VRENDER_VERIFY(mkdtemp(pattern.data()));
  m_path = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
  const std::filesystem::path path = m_path / name;
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the contents are written out
  // before the path is returned.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

std::string TempDir::Read(std::string_view name) const { return ZUN::ReadWholeFile(PathOf(name).c_str()).value_or(""); }

}  // namespace test
