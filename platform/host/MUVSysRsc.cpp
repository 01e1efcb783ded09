/*
 * Loads a resource completely into memory, from a zip member or a loose file, and then serves
 * sizes and reads from that copy. Both open functions try the search directories in order and take
 * the first file that loads; the archive variant ends with the archive's root. An open resource no
 * longer needs its archive. Output handles are reset first, so a failed call leaves them empty.
 */
#include "host/MUVSysRsc.h"

#include <zip.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "kernel/vLog.h"
#include "kernel/vReadFile.h"

struct MUVSysRscArchiveData {
  // The archive is only read, so zip_discard closes it without writing anything back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> zip;
};

/// Resources are small, so opening one reads it whole: a size that an archive only claims is never trusted.
struct MUVSysRscData {
  std::string bytes;
  // Stays at or below bytes.size(); MUVSysRscRead subtracts on the strength of that.
  size_t position = 0;
};

namespace {

constexpr size_t kMaxMemberSize = 256 << 20;
constexpr size_t kReadChunkSize = 16 << 10;

std::string JoinPath(MUVSysPath directory, std::string_view fileName) {
  return directory.Append(MUVSysPath(fileName)).ToString();
}

std::optional<std::string> ReadMember(zip_t* zip, const std::string& path) {
  // Member names have no leading slash and no dot segments: "/fx/../a.fx" is looked up as "a.fx".
  const std::string name = std::filesystem::path(path).lexically_normal().relative_path();
  const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(zip, name.c_str(), 0), zip_fclose);
  if (!file) return std::nullopt;
  std::string bytes;
  std::array<char, kReadChunkSize> chunk;
  zip_int64_t count = 0;
  // Ends with count 0 at the end of the member, negative on a read error, and still positive when
  // the size limit is passed, so the test below accepts just the first case.
  while (bytes.size() <= kMaxMemberSize && (count = zip_fread(file.get(), chunk.data(), chunk.size())) > 0)
    bytes.append(chunk.data(), count);
  if (count == 0) return bytes;
  ZUN::LogDefault(ZUN::kLogWarning, "%s : corrupt in its archive", name.c_str());
  return std::nullopt;
}

bool Open(std::optional<std::string> bytes, MUVSysRsc& resource) {
  resource = bytes ? std::make_shared<MUVSysRscData>(MUVSysRscData{std::move(*bytes)}) : nullptr;
  return resource != nullptr;
}

}  // namespace

vStatus MUVSysRscInitializeEx(const char* root, std::string_view path, MUVSysRscArchive& archive) {
  archive.reset();
  const std::string fullPath = JoinPath(MUVSysPath(root ? root : ""), path);
  int error = ZIP_ER_OK;
  if (zip_t* zip = zip_open(fullPath.c_str(), ZIP_RDONLY, &error))
    archive = std::make_shared<MUVSysRscArchiveData>(MUVSysRscArchiveData{{zip, zip_discard}});
  else if (error != ZIP_ER_NOENT)
    ZUN::LogDefault(ZUN::kLogWarning, "%s : not a readable archive", fullPath.c_str());
  return ToStatus(archive != nullptr);
}

void MUVSysRscFinalizeEx(MUVSysRscArchive& archive) { archive.reset(); }

vStatus MUVSysRscOpenEx(const MUVSysRscArchive& archive, MUVSysRsc& resource, const MUVSysRscSearchPath& searchPath,
                        std::string_view fileName) {
  resource.reset();
  if (!archive) return kStatusFail;
  // A member that cannot be read counts as missing here, and the search goes on to the next
  // directory.
  for (const MUVSysPath& directory : searchPath.GetDirectories())
    if (Open(ReadMember(archive->zip.get(), JoinPath(directory, fileName)), resource)) return kStatusOk;
  return ToStatus(Open(ReadMember(archive->zip.get(), JoinPath({}, fileName)), resource));
}

vStatus MUVSysRscOpen(MUVSysRsc& resource, const MUVSysRscSearchPath& searchPath, std::string_view fileName) {
  resource.reset();
  for (const MUVSysPath& directory : searchPath.GetDirectories())
    if (Open(ZUN::ReadWholeFile(JoinPath(directory, fileName).c_str()), resource)) return kStatusOk;
  return kStatusFail;
}

vStatus MUVSysRscGetInfo(const MUVSysRsc& resource, MUVSysRscInfo& info) {
  if (resource) info.size = resource->bytes.size();
  return ToStatus(resource != nullptr);
}

vStatus MUVSysRscRead(const MUVSysRsc& resource, void* buffer, uint64_t size) {
  // Comparing with what is left, rather than adding to the position, cannot overflow for a huge
  // size. A refused read does not move the position.
  if (!resource || !buffer || size > resource->bytes.size() - resource->position) return kStatusFail;
  std::memcpy(buffer, resource->bytes.data() + resource->position, size);
  resource->position += size;
  return kStatusOk;
}

void MUVSysRscClose(MUVSysRsc& resource) { resource.reset(); }
