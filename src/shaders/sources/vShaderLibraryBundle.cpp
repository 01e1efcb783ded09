/*
 * Turns a shader name into a file name and a search path, tries the opened archive with them, and
 * falls back to loose resources. GetSource and Exists both go through _Open, so they agree on
 * where a shader is found. Exists stops there, however, so a shader that exists can still fail to
 * be read.
 */
#include "shaders/sources/vShaderLibraryBundle.h"

#include <utility>

#include "host/ZEKEnvironment.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"

namespace {

constexpr std::string_view kArchivePath = "resources\\graphic\\ShadersPatch.MUVRsc";
/// Far beyond any shader; keeps a corrupt archive from asking for gigabytes.
constexpr uint64_t kMaxSourceSize = 64 << 20;

}  // namespace

vShaderLibraryBundle::vShaderLibraryBundle(vShaderAccessConfig access) : m_access(std::move(access)) {
  MUVSysRscInitializeEx(ZEKGetEnv("ZEKInstallPath"), kArchivePath, m_archive);
}

vStatus vShaderLibraryBundle::GetSource(const char* name, std::string& resolvedName, std::string& text) {
  std::string fileName;
  const MUVSysRsc resource = _Open(name, fileName);
  if (!resource) return kStatusFail;
  resolvedName = fileName;

  MUVSysRscInfo info;
  // The size is looked at only once GetInfo has filled it in. A source of exactly 64 MiB still
  // passes.
  const bool hasSize = Succeeded(MUVSysRscGetInfo(resource, info)) && info.size <= kMaxSourceSize;
  // An empty resource fails without a message, unlike one that is too large or unreadable.
  if (hasSize && info.size == 0) return kStatusFail;
  std::string contents(hasSize ? info.size : 0, '\0');
  if (!hasSize || Failed(MUVSysRscRead(resource, contents.data(), contents.size()))) {
    ZUN::LogQova(ZUN::kLogError, "Could not read the shader %s from the archive", fileName.c_str());
    return kStatusFail;
  }
  EndAtFirstNul(contents, fileName);
  // The caller's text is written only on success, while `resolvedName` is already set once the
  // shader has been opened.
  text = std::move(contents);
  return kStatusOk;
}

bool vShaderLibraryBundle::Exists(const char* name) {
  std::string fileName;
  return _Open(name, fileName) != nullptr;
}

MUVSysRsc vShaderLibraryBundle::_Open(const char* iShaderName, std::string& fileName) const {
  if (!VRENDER_CHECK_POINTER(iShaderName)) return nullptr;
  const MUVSysPath file(iShaderName + m_access.extension);
  const MUVSysRscSearchPath searchPath = _BuildSearchPath(file);
  fileName = file.GetName();

  MUVSysRsc resource;
  if (m_archive && Succeeded(MUVSysRscOpenEx(m_archive, resource, searchPath, fileName)) && resource) return resource;
  return Succeeded(MUVSysRscOpen(resource, searchPath, fileName)) ? resource : nullptr;
}

MUVSysRscSearchPath vShaderLibraryBundle::_BuildSearchPath(const MUVSysPath& file) const {
  MUVSysRscSearchPath searchPath;
  for (const std::string& subPath : m_access.subPaths) searchPath.Add(subPath);
  MUVSysPath folder;
  // The file name loses its folder, so the folder has to come back through the search path: for
  // `lights/spot` and a first sub-path `shaders`, this adds `shaders/lights`. The other sub-paths
  // are not combined with it.
  if (!m_access.subPaths.empty() && Succeeded(file.GetParent(folder))) {
    searchPath.Add(MUVSysPath(m_access.subPaths.front()).Append(folder));
  }
  return searchPath;
}
