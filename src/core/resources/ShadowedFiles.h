#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Tells, once for each type and name, the files that a name could mean besides the one it is resolved to, and so
/// which is used and which is not: the same name under another extension, in the same folder or in the other folder
/// of one data folder (its type's sub-folder and the folder itself), and names that differ only in letter case, which
/// are never found, in that folder or an earlier one. A later data folder that holds the name is not told: putting a
/// file first is how one is replaced.
///
/// `found` is the resolution of `name` among `searchPaths` with `extensions` (lower case, with the dot). Any thread.
void TellShadowedFiles(std::string_view type, std::string_view name, const std::optional<std::string>& found,
                       const std::vector<std::string>& searchPaths, const std::vector<std::string>& extensions);

/// The files on `searchPaths` that `name` stands for but for letter case, as a message lists them; "" when none.
std::string ListFilesIgnoringCase(std::string_view name, const std::vector<std::string>& searchPaths,
                                  const std::vector<std::string>& extensions);

/// The files on `searchPaths` whose names differ from `name` by a slip, or hold it with a prefix or suffix more, as a
/// message lists them; "" when none.
std::string ListFilesNear(std::string_view name, const std::vector<std::string>& searchPaths,
                          const std::vector<std::string>& extensions);

/// Tells, once for each type, name and set of files, the files on the search paths that `name` could mean besides
/// `engineFile`, the engine's own, which is always used: in any letter case, with any of `extensions`.
void TellPassedOverFiles(std::string_view type, std::string_view name, const std::string& engineFile,
                         const std::vector<std::string>& searchPaths, const std::vector<std::string>& extensions);
