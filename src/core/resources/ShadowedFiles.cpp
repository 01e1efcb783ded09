#include "core/resources/ShadowedFiles.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "kernel/vLog.h"
#include "kernel/vString.h"

namespace {

namespace fs = std::filesystem;

/// The folder of a search path, which is a plain prefix ending in a separator.
fs::path FolderOf(const std::string& searchPath) { return fs::path(searchPath).parent_path(); }

/// Two search paths of one data folder: one is the other's sub-folder.
bool AreOneDataFolder(const std::string& a, const std::string& b) {
  const fs::path first = FolderOf(a);
  const fs::path second = FolderOf(b);
  return first.parent_path() == second || second.parent_path() == first;
}

bool HasExtension(const fs::path& file, const std::vector<std::string>& extensions) {
  const std::string extension = file.extension().string();
  return std::ranges::any_of(extensions, [&](const std::string& each) { return ZUN::EqualsIgnoringCase(each, extension); });
}

/// The files of `folder` that `name` with one of `extensions` stands for, in any letter case.
std::vector<fs::path> FindCandidates(const fs::path& folder, std::string_view name,
                                     const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path& file = entry->path();
    if (HasExtension(file, extensions) && ZUN::EqualsIgnoringCase(file.stem().string(), name)) files.push_back(file);
  }
  std::ranges::sort(files);
  return files;
}

/// True the first time for each key, in the whole process.
bool IsFirstTime(std::string key) {
  static std::mutex mutex;
  static std::set<std::string> told;
  const std::lock_guard lock(mutex);
  return told.insert(std::move(key)).second;
}

}  // namespace

void TellShadowedFiles(std::string_view type, std::string_view name, const std::optional<std::string>& found,
                       const std::vector<std::string>& searchPaths, const std::vector<std::string>& extensions) {
  if (name.empty() || searchPaths.empty() || name.find_first_of("/\\") != std::string_view::npos) return;
  const auto foundIn = found ? std::ranges::find_if(searchPaths, [&](const std::string& path) {
    return found->starts_with(path) && found->find_first_of("/\\", path.size()) == std::string::npos;
  })
                             : searchPaths.end();

  std::vector<fs::path> unused;
  for (auto searchPath = searchPaths.begin(); searchPath != searchPaths.end(); ++searchPath) {
    // What an earlier folder holds differs in case, as it was not found; without a file found, only case tells why.
    const bool isLater = foundIn != searchPaths.end() && searchPath > foundIn;
    if (isLater && !AreOneDataFolder(*searchPath, *foundIn)) continue;
    for (const fs::path& file : FindCandidates(FolderOf(*searchPath), name, extensions)) {
      if (!found || file != fs::path(*found)) unused.push_back(file);
    }
  }
  if (unused.empty() || !IsFirstTime(std::string(type) + '\n' + std::string(name) + '\n' + unused.front().string()))
    return;

  std::string list;
  for (const fs::path& file : unused) list += (list.empty() ? "" : ", ") + file.string();
  const std::string nameText(name);
  const std::string typeText(type);
  if (found) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s %s is read from %s; %s, which the name also stands for, %s not", typeText.c_str(),
                    nameText.c_str(), found->c_str(), list.c_str(), unused.size() == 1 ? "is" : "are");
  } else {
    ZUN::LogDefault(ZUN::kLogWarning,
                    "%s %s is found nowhere; %s %s it but for letter case, and names are case-sensitive",
                    typeText.c_str(), nameText.c_str(), list.c_str(), unused.size() == 1 ? "names" : "name");
  }
}
