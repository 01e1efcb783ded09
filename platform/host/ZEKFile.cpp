/*
 * Writes files so that readers see the old contents or the complete new ones. ZEKFOpen starts a
 * partial file, ZEKFPuts fills it, and ZEKFClose renames it over the target; _Discard cleans up
 * after each way out. Targets that must not be replaced are opened directly.
 */
#include "host/ZEKFile.h"

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "host/MUVSysPath.h"

namespace {

/// Devices, pipes and links are written through; putting a new file in their place would destroy them.
bool CanBeReplaced(const std::string& path) {
  std::error_code ignored;
  // Looks at a link itself, not at what it points to.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ignored);
  return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

}  // namespace

ZEKFile::~ZEKFile() { _Discard(); }

void ZEKFile::_Discard() {
  if (m_stream) std::fclose(std::exchange(m_stream, nullptr));
  if (!m_partialPath.empty()) std::remove(std::exchange(m_partialPath, {}).c_str());
}

vStatus ZEKFOpen(std::string_view path, const char* mode, ZEKFile& file) {
  file._Discard();
  if (path.empty() || !mode || mode[0] != 'w') return kStatusFail;
  file.m_path = MUVSysPath(path).ToString();
  if (!CanBeReplaced(file.m_path)) {
    file.m_stream = std::fopen(file.m_path.c_str(), "wb");
    return ToStatus(file.m_stream != nullptr);
  }
  // Lies in the target's directory, so the rename stays within one file system; the thread id
  // keeps concurrent writers apart.
  const std::string partialPath = file.m_path + ".partial" + std::to_string(gettid());
  std::remove(partialPath.c_str());  // what a crashed writer may have left
  file.m_stream = std::fopen(partialPath.c_str(), "wbx");
  // Set only after "x" has proved that this call created the file; otherwise _Discard would delete
  // another writer's.
  if (file.m_stream) file.m_partialPath = partialPath;
  return ToStatus(file.m_stream != nullptr);
}

vStatus ZEKFPuts(std::string_view text, ZEKFile& file) {
  // fwrite returns 0 for an empty item, which would look like a failure.
  return ToStatus(file.m_stream && (text.empty() || std::fwrite(text.data(), text.size(), 1, file.m_stream) == 1));
}

vStatus ZEKFClose(ZEKFile& file) {
  if (!file.m_stream) return kStatusFail;
  // Must be asked before fclose ends the stream. Buffered data may still fail to reach the disk in
  // fclose, so both results count.
  const bool isWritten = !std::ferror(file.m_stream);
  bool isWhole = std::fclose(std::exchange(file.m_stream, nullptr)) == 0 && isWritten;
  if (isWhole && !file.m_partialPath.empty())
    isWhole = std::rename(file.m_partialPath.c_str(), file.m_path.c_str()) == 0;
  file._Discard();
  return ToStatus(isWhole);
}

vStatus ZEKWriteFile(std::string_view path, std::string_view contents) {
  ZEKFile file;
  return ToStatus(Succeeded(ZEKFOpen(path, "wb", file)) && Succeeded(ZEKFPuts(contents, file)) &&
                  Succeeded(ZEKFClose(file)));
}
