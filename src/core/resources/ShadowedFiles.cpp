#include "core/resources/ShadowedFiles.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "kernel/vReadFile.h"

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

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

/// What one folder held when it was last listed, by the lowered stems of its files.
struct Listing {
  fs::file_time_type time;  ///< the folder's, when it was listed
  /// Whether a change could have followed the listing with the same time: the file system's clock may tick coarsely,
  /// so a listing taken as the folder changed is trusted only once it has been taken again after that tick.
  bool mayMissChanges = true;
  std::multimap<std::string, fs::path> byStem;
};

/// More than any file system's clock takes for one tick.
constexpr std::chrono::seconds kCoarsestTick{2};

/// The checks run for each name once, and list a folder again only when it has changed.
class Registry {
 public:
  bool IsFirstTime(std::string key) {
    const std::lock_guard lock(m_mutex);
    return m_checked.insert(std::move(key)).second;
  }

  /// The files of `folder` that `name` with one of `extensions` stands for, in any letter case.
  std::vector<fs::path> FindCandidates(const fs::path& folder, std::string_view name,
                                       const std::vector<std::string>& extensions) {
    const std::lock_guard lock(m_mutex);
    const Listing* listing = _List(folder);
    if (!listing) return {};
    const auto [first, last] = listing->byStem.equal_range(Lowered(name));
    return _WithExtension(std::vector<std::pair<const std::string, fs::path>>(first, last), extensions);
  }

  /// The files of `folder` with one of `extensions` whose stem differs from `name` by a slip, or holds it with a prefix
  /// or suffix more.
  std::vector<fs::path> FindNear(const fs::path& folder, std::string_view name,
                                 const std::vector<std::string>& extensions) {
    const std::lock_guard lock(m_mutex);
    const Listing* listing = _List(folder);
    if (!listing) return {};
    const std::string lowered = Lowered(name);
    std::vector<std::pair<const std::string, fs::path>> near;
    for (const auto& entry : listing->byStem) {
      if (entry.first != lowered && (ZUN::IsOneSlipApart(entry.first, lowered) || ZUN::IsPartOf(name, entry.first)))
        near.push_back(entry);
    }
    return _WithExtension(near, extensions);
  }

 private:
  /// The folder's listing, taken again when the folder has changed; null when it cannot be read. Under the lock.
  const Listing* _List(const fs::path& folder) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(folder, error);
    if (error) return nullptr;
    Listing& listing = m_listings[folder.string()];
    if (listing.byStem.empty() || listing.time != time || listing.mayMissChanges) {
      listing = {.time = time, .mayMissChanges = fs::file_time_type::clock::now() - time < kCoarsestTick};
      for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        listing.byStem.emplace(Lowered(entry->path().stem().string()), entry->path());
      }
    }
    return &listing;
  }

  template <class Entries>
  static std::vector<fs::path> _WithExtension(const Entries& entries, const std::vector<std::string>& extensions) {
    std::vector<fs::path> files;
    for (const auto& [stem, file] : entries) {
      if (std::ranges::count(extensions, Lowered(file.extension().string())) > 0) files.push_back(file);
    }
    std::ranges::sort(files);
    return files;
  }

  std::mutex m_mutex;
  std::set<std::string> m_checked;
  std::map<std::string, Listing> m_listings;
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return a == b || fs::equivalent(a, b, error);
}

/// The name without one of the extensions that end it, as the folders' listings know their files.
std::string_view StemOf(std::string_view name, const std::vector<std::string>& extensions) {
  for (const std::string& extension : extensions) {
    if (name.size() > extension.size() && Lowered(name.substr(name.size() - extension.size())) == extension)
      return name.substr(0, name.size() - extension.size());
  }
  return name;
}

/// Why a file of a folder that comes first was not read, where it is not for its name: "" when nothing tells.
std::string DescribeUnreadable(const fs::path& file) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(file, error)) && !fs::exists(file, error)) {
    const fs::path target = fs::read_symlink(file, error);
    return " (a link to " + target.string() + ", which does not exist)";
  }
  const fs::file_status status = fs::status(file, error);
  if (!error && !fs::is_regular_file(status)) return " (not a regular file)";
  return {};
}

std::string JoinPaths(const std::vector<fs::path>& files) {
  std::string list;
  for (const fs::path& file : files) list += (list.empty() ? "" : ", ") + file.string();
  return list;
}

}  // namespace

void TellShadowedFiles(std::string_view type, std::string_view name, const std::optional<std::string>& found,
                       const std::vector<std::string>& searchPaths, const std::vector<std::string>& extensions) {
  if (name.empty() || searchPaths.empty() || name.find_first_of("/\\") != std::string_view::npos) return;
  Registry& registry = GetRegistry();
  if (!registry.IsFirstTime(std::string(type) + '\n' + std::string(name) + '\n' + found.value_or(""))) return;
  const auto foundIn = found ? std::ranges::find_if(searchPaths, [&](const std::string& path) {
    return found->starts_with(path) && found->find_first_of("/\\", path.size()) == std::string::npos;
  })
                             : searchPaths.end();

  std::vector<fs::path> unused;
  for (auto searchPath = searchPaths.begin(); searchPath != searchPaths.end(); ++searchPath) {
    // What an earlier folder holds differs in case, as it was not found; without a file found, only case tells why.
    const bool isLater = foundIn != searchPaths.end() && searchPath > foundIn;
    if (isLater && !AreOneDataFolder(*searchPath, *foundIn)) continue;
    for (const fs::path& file : registry.FindCandidates(FolderOf(*searchPath), name, extensions)) {
      if (!found || file != fs::path(*found)) unused.push_back(file);
    }
  }
  if (unused.empty()) return;

  const std::string nameText(name);
  const std::string typeText(type);
  std::string list;
  for (const fs::path& file : unused) {
    const bool differsInCase = file.stem().string() != nameText ||
                               std::ranges::count(extensions, file.extension().string()) == 0;
    const std::string unreadable = DescribeUnreadable(file);
    list += (list.empty() ? "" : ", ") + file.string() +
            (!unreadable.empty()      ? unreadable
             : found && differsInCase ? " (its name differs only in letter case)"
                                      : "");
  }
  if (found) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s %s is read from %s, and not from %s", typeText.c_str(), nameText.c_str(),
                    found->c_str(), list.c_str());
  } else {
    ZUN::LogDefault(ZUN::kLogWarning,
                    "%s %s is found nowhere; %s %s it but for letter case, and names are case-sensitive",
                    typeText.c_str(), nameText.c_str(), list.c_str(), unused.size() == 1 ? "names" : "name");
  }
}

std::string ListFilesIgnoringCase(std::string_view name, const std::vector<std::string>& searchPaths,
                                  const std::vector<std::string>& extensions) {
  // A name with a folder, as "textures/Grid" or "textures\Grid" from Windows, is looked for in that folder of each.
  std::string slashed(name);
  std::ranges::replace(slashed, '\\', '/');
  const size_t folderEnd = slashed.rfind('/');
  const std::string_view file = folderEnd == std::string::npos ? std::string_view(slashed)
                                                               : std::string_view(slashed).substr(folderEnd + 1);
  const fs::path subFolder = folderEnd == std::string::npos ? fs::path() : fs::path(slashed.substr(0, folderEnd));
  std::vector<fs::path> files;
  for (const std::string& searchPath : searchPaths) {
    const fs::path folder = (FolderOf(searchPath) / subFolder).lexically_normal();
    for (fs::path& found : GetRegistry().FindCandidates(folder, file, extensions)) {
      if (std::ranges::find(files, found) == files.end()) files.push_back(found);
    }
  }
  return JoinPaths(files);
}

std::string ListFilesNear(std::string_view name, const std::vector<std::string>& searchPaths,
                          const std::vector<std::string>& extensions) {
  if (name.find_first_of("/\\") != std::string_view::npos) return {};
  std::vector<fs::path> files;
  for (const std::string& searchPath : searchPaths) {
    for (fs::path& found : GetRegistry().FindNear(FolderOf(searchPath), name, extensions)) {
      if (std::ranges::find(files, found) == files.end()) files.push_back(std::move(found));
    }
  }
  return JoinPaths(files);
}

void TellPassedOverFiles(std::string_view type, std::string_view name, const std::string& engineFile,
                         const std::vector<std::string>& searchPaths, const std::vector<std::string>& extensions) {
  Registry& registry = GetRegistry();
  const std::string_view stem = StemOf(name, extensions);
  std::optional<std::string> engineContents;
  // A copy of the engine's file changes nothing, as a host that ships the engine's data in its own folders has.
  const auto isCopy = [&](const fs::path& file) {
    if (!engineContents) engineContents = ZUN::ReadWholeFile(engineFile.c_str());
    return engineContents && ZUN::ReadWholeFile(file.c_str()) == engineContents;
  };
  std::vector<fs::path> passedOver;
  for (const std::string& searchPath : searchPaths) {
    for (const fs::path& file : registry.FindCandidates(FolderOf(searchPath), stem, extensions)) {
      const bool isKnown =
          std::ranges::any_of(passedOver, [&](const fs::path& other) { return IsSameFile(file, other); });
      if (!isKnown && !IsSameFile(file, engineFile) && !isCopy(file)) passedOver.push_back(file);
    }
  }
  if (passedOver.empty()) return;

  const std::string list = JoinPaths(passedOver);
  const std::string typeText(type);
  const std::string nameText(name);
  if (!registry.IsFirstTime(typeText + '\n' + nameText + '\n' + engineFile + '\n' + list)) return;
  ZUN::LogDefault(ZUN::kLogWarning,
                  "%s %s is the engine's own, read from %s; %s %s passed over, as no file of a "
                  "search path may stand in for one of the engine's",
                  typeText.c_str(), nameText.c_str(), engineFile.c_str(), list.c_str(),
                  passedOver.size() == 1 ? "is" : "are");
}
