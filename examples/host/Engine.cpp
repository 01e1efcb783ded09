#include "host/Engine.h"

#include "effects/vSemanticManager.h"
#include "graphics/vBackendManager.h"
#include "host/LightSemantics.h"

namespace example {

std::unique_ptr<Engine> Engine::Start(const Folders& dataFolders) {
  if (!vBackendManager::Initialize()) return nullptr;
  std::unique_ptr<Engine> engine(new Engine);
  if (!engine->m_resources.Initialize()) return nullptr;
  RegisterResourceTypes(dataFolders);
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
