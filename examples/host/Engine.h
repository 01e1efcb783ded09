#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "core/vResourceManagerLifeCycle.h"
#include "frame/vRendererLifeCycle.h"

namespace example {

using Folders = std::vector<std::filesystem::path>;

/// The running engine: what a host does before its first frame and after its last. Everything that the host made
/// with the engine must be gone before this object is.
class Engine {
 public:
  /// Files are looked for in `dataFolders` in turn: in the sub-folder of their type, as in data/, and in the folder
  /// itself. Null, with the reason logged, when the engine cannot start.
  static std::unique_ptr<Engine> Start(const Folders& dataFolders);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

 private:
  Engine() = default;

  vResourceManagerLifeCycle m_resources;
  vRendererLifeCycle m_renderer;
};

// The steps of Engine::Start that fill the engine's registries.

/// Needs the resource manager.
void RegisterResourceTypes(const Folders& dataFolders);
void RegisterPassTypes();

}  // namespace example
