#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// The engine's own data: the schemas, configurations, shader library, effects, constant buffers, materials and
/// textures that it asks for by name and relies on. They lie in one folder, with a sub-folder for each resource type:
/// the `data` folder of the source tree for a build, `share/vrender` beside the library's folder once installed.
///
/// The names of these files are the engine's: the resource manager resolves them to the engine's folder, before any
/// search path the host registered and whatever their order, so that no host or client file of the same name can
/// stand in for one of the engine's; such a file is passed over, and said to be once. Only the engine's own shader
/// files may read through addresses. Every other name is the host's, found through its search paths.
/// Version 0 client effects are always the host's: the engine lists the names it allows, and clients write them.
///
/// The folder is found on first use. Any thread, except SetFolder.
class VRENDER_API vEngineData {
 public:
  /// The folder, absolute and ending in a separator; empty when it was not found, which is said once.
  static std::string GetFolder();

  /// For a host that ships the engine's data elsewhere than beside the library. Call it before the first lookup, from
  /// the thread that drives the engine. A null or empty folder goes back to the one found beside the engine. Fails,
  /// and changes nothing, for a folder that does not exist.
  static vStatus SetFolder(const char* folder);

  /// The engine's own file for a resource of `type` named `name`, if the name is one of the engine's: a plain file
  /// name of its data, with the type's extension in any letter case or without it. Names with a folder in them are
  /// never the engine's. The file may be missing from the folder, and then no other stands in for it. Nothing when the
  /// folder was not found.
  static std::optional<std::string> Find(std::string_view type, std::string_view name);
};
