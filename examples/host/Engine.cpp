/*
 * Brings the engine up in a fixed order, from the resource manager through loaders, backend and
 * semantics to the renderer and pass types.
 */
#include "host/Engine.h"

#include "effects/vQOVALoader.h"
#include "effects/vSemanticManager.h"
#include "graphics/vBackendManager.h"
#include "host/LightSemantics.h"

namespace example {

std::unique_ptr<Engine> Engine::Start(const Folders& dataFolders) {
  std::unique_ptr<Engine> engine(new Engine);
  // Returning early destroys `engine`, so the three Terminate calls of the destructor also run
  // after a partial start.
  if (!engine->m_resources.Initialize()) return nullptr;
  RegisterResourceTypes(dataFolders);
  {
    // The effect loader's schemas compile while the device starts: neither needs the other.
    const vQOVALoader::SchemasAhead schemas;
    if (!vBackendManager::Initialize()) return nullptr;
  }
  vSemanticManager::RegisterSystemSemantics();
  RegisterLightSemantics();
  if (!engine->m_renderer.Initialize()) return nullptr;
  RegisterPassTypes();
  return engine;
}

Engine::~Engine() {
  m_renderer.Terminate();
  m_resources.Terminate();
  vBackendManager::Terminate();
}

}  // namespace example
