#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/MUVSysPath.h"

// Resources that lie in an archive (a zip file) or as loose files, found through a list of directories.
// Handles close themselves; one thread at a time may use an archive.

/// The directories to look in, in order.
class VRENDER_API MUVSysRscSearchPath {
 public:
  void Add(const MUVSysPath& directory) { m_directories.push_back(directory); }
  void Add(std::string_view directory) { Add(MUVSysPath(directory)); }
  const std::vector<MUVSysPath>& GetDirectories() const { return m_directories; }

 private:
  std::vector<MUVSysPath> m_directories;
};

struct MUVSysRscArchiveData;
struct MUVSysRscData;
using MUVSysRscArchive = std::shared_ptr<MUVSysRscArchiveData>;
using MUVSysRsc = std::shared_ptr<MUVSysRscData>;

struct MUVSysRscInfo {
  uint64_t size = 0;
};

/// Opens the archive at `path` below `root`; without a root, below the working directory. An archive that exists but
/// is corrupt is logged.
VRENDER_API vStatus MUVSysRscInitializeEx(const char* root, std::string_view path, MUVSysRscArchive& archive);
VRENDER_API void MUVSysRscFinalizeEx(MUVSysRscArchive& archive);

/// Opens the first member of the archive that is `fileName` in one of the directories, or at its root.
VRENDER_API vStatus MUVSysRscOpenEx(const MUVSysRscArchive& archive, MUVSysRsc& resource,
                                    const MUVSysRscSearchPath& searchPath, std::string_view fileName);
/// Opens the first loose file that is `fileName` in one of the directories.
VRENDER_API vStatus MUVSysRscOpen(MUVSysRsc& resource, const MUVSysRscSearchPath& searchPath,
                                  std::string_view fileName);

VRENDER_API vStatus MUVSysRscGetInfo(const MUVSysRsc& resource, MUVSysRscInfo& info);
/// Reads the next `size` bytes, or fails.
VRENDER_API vStatus MUVSysRscRead(const MUVSysRsc& resource, void* buffer, uint64_t size);
VRENDER_API void MUVSysRscClose(MUVSysRsc& resource);
