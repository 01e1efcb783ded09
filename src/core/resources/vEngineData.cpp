#include "core/vEngineData.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "host/vModuleFile.h"
#include "kernel/vLog.h"
#include "kernel/vString.h"

/// Where the package puts the data, from the folder of the library, and where a build finds it; set by the build.
#ifndef VRENDER_DATA_FROM_LIBRARY
#define VRENDER_DATA_FROM_LIBRARY "../share/vrender"
#endif
#ifndef VRENDER_BUILD_TREE
#define VRENDER_BUILD_TREE ""
#endif
#ifndef VRENDER_BUILD_DATA
#define VRENDER_BUILD_DATA ""
#endif

namespace {

namespace fs = std::filesystem;

/// The sub-folder and the file extensions of each resource type that the engine's data holds.
struct EngineType {
  std::string_view type;
  std::string_view folder;
  std::array<std::string_view, 2> extensions;
};

/// The files of the engine's data, by their paths in its folder, as the build found them.
constexpr std::string_view kEngineFiles[] = {
#include "EngineDataFiles.inc"
};

constexpr EngineType kEngineTypes[] = {
    {"Effect", "effects", {".xml"}},
    {"SceneEffect", "effects", {".xml"}},
    {"ResourceDeclarations", "effects", {".xml"}},
    {"PQOVA_1", "client-effects", {".xml"}},
    {"ConstantBuffer", "constant-buffers", {".xml"}},
    {"Material", "materials", {".json"}},
    {"Texture", "textures", {".dds", ".png"}},
    {"TexturePOT", "textures", {".dds", ".png"}},
    {"Config", "config", {".js"}},
    {"Schema", "schemas", {".xsd"}},
    {"Shader", "shaders", {".glsl"}},
};

const EngineType* FindType(std::string_view type) {
  const auto found = std::ranges::find(kEngineTypes, type, &EngineType::type);
  return found == std::end(kEngineTypes) ? nullptr : &*found;
}

/// A name that stands for a file of the type's own folder: no folder of its own, no way up, no drive.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\:\0", 4)) == name.npos;
}

bool EndsWith(std::string_view name, std::string_view extension) {
  return !extension.empty() && name.size() > extension.size() &&
         ZUN::EqualsIgnoringCase(name.substr(name.size() - extension.size()), extension);
}

/// A folder as the engine names it: absolute, canonical, ending in a separator.
std::optional<std::string> AsDataFolder(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return std::nullopt;
  const fs::path canonical = fs::canonical(folder, error);
  if (error) return std::nullopt;
  return (canonical / "").string();
}

bool LiesWithin(const fs::path& file, const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  const fs::path tree = fs::weakly_canonical(folder, error);
  if (error) return false;
  return std::mismatch(tree.begin(), tree.end(), file.begin(), file.end()).first == tree.end();
}

/// Beside the library as the package installs it; or, for a module of a build tree, the data of its sources.
std::string Discover() {
  const fs::path module = FindEngineModule();
  if (!module.empty()) {
    if (auto installed = AsDataFolder(module.parent_path() / VRENDER_DATA_FROM_LIBRARY)) return *installed;
    if (LiesWithin(module, VRENDER_BUILD_TREE)) {
      if (auto built = AsDataFolder(VRENDER_BUILD_DATA)) return *built;
    }
  }
  ZUN::LogDefault(ZUN::kLogError,
                  "vEngineData : the engine's own data is not found beside %s; its files are looked for on the host's "
                  "search paths, and none of its shaders may read through addresses",
                  module.empty() ? "the engine" : module.c_str());
  return {};
}

class DataFolder {
 public:
  std::string Get() {
    const std::lock_guard lock(m_mutex);
    if (!m_chosen.empty()) return m_chosen;
    if (!m_found) m_found = Discover();
    return *m_found;
  }

  void Choose(std::string folder) {
    const std::lock_guard lock(m_mutex);
    m_chosen = std::move(folder);
  }

 private:
  std::mutex m_mutex;
  std::string m_chosen;
  std::optional<std::string> m_found;
};

DataFolder& GetDataFolder() {
  static DataFolder folder;
  return folder;
}

}  // namespace

std::string vEngineData::GetFolder() { return GetDataFolder().Get(); }

vStatus vEngineData::SetFolder(const char* folder) {
  if (!folder || !*folder) {
    GetDataFolder().Choose({});
    return kStatusOk;
  }
  const std::optional<std::string> chosen = AsDataFolder(folder);
  if (!chosen) return kStatusFail;
  GetDataFolder().Choose(*chosen);
  return kStatusOk;
}

std::optional<std::string> vEngineData::Find(std::string_view type, std::string_view name) {
  const EngineType* engineType = FindType(type);
  if (!engineType || !IsPlainName(name)) return std::nullopt;

  // With one of the type's extensions, in any letter case, the name means the file with that extension.
  const auto isEngineFile = [&](std::string_view stem, std::string_view extension) -> std::optional<std::string> {
    const std::string file = std::string(engineType->folder) + '/' + std::string(stem) + std::string(extension);
    if (std::ranges::find(kEngineFiles, file) == std::end(kEngineFiles)) return std::nullopt;
    const std::string folder = GetFolder();
    return folder.empty() ? std::nullopt : std::optional(folder + file);
  };
  for (const std::string_view extension : engineType->extensions) {
    if (EndsWith(name, extension)) return isEngineFile(name.substr(0, name.size() - extension.size()), extension);
  }
  for (const std::string_view extension : engineType->extensions) {
    if (extension.empty()) continue;
    if (std::optional<std::string> file = isEngineFile(name, extension)) return file;
  }
  return std::nullopt;
}
