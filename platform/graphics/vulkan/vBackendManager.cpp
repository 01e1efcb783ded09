/*
 * Starts and stops the graphics back-end together with the singletons that depend on it.
 * Initialize starts the back-end, publishes the managers through one pointer and then runs the
 * start callbacks; Terminate commits, withdraws that pointer and stops the back-end. The
 * GetInstance functions read the same pointer, so they give null outside that span.
 */
#include "graphics/vBackendManager.h"

#include <optional>
#include <string_view>
#include <vector>

#include "graphics/vCapabilitiesManager.h"
#include "graphics/vDeviceManager.h"
#include "graphics/vGPUIDManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vGraphicsDebugTools.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "graphics/vSparseTextureManager.h"
#include "graphics/vulkan/Backend.h"
#include "host/ZEKEnvironment.h"
#include "kernel/vImmortal.h"

namespace {

/// The singletons that exist while a back-end runs.
struct Managers {
  // The memory size is cut down to whole MiB: 8 GiB is passed as 8192.
  explicit Managers(const gfx::Backend& backend)
      : capabilities({backend.device.GetProperties().deviceName.data(),
                      static_cast<uint32_t>(backend.memory.GetDeviceLocalSize() / gfx::kMiB)}) {
    if (backend.device.GetFeatures().sparseTextures) sparseTextures.emplace();
    if (const auto name = backend.device.FindDebugger()) debugger.emplace(*name);
  }

  vCapabilitiesManager capabilities;
  vRasterizerManager rasterizer;
  vRenderEngineConfig config;
  vDeviceManager devices;
  vGPUIDManager picking;
  std::optional<vSparseTextureManager> sparseTextures;
  std::optional<vGraphicsDebugTools> debugger;
};

// Left alone at exit, when static caches still ask for them.
Managers* s_managers = nullptr;

using Callbacks = std::vector<std::function<void()>>;

Callbacks& GetStartCallbacks() {
  static ZUN::vImmortal<Callbacks> s_callbacks;
  return *s_callbacks;
}

// Only the exact value "1" counts, not "true" or "01". Initialize ORs this with its option, so the
// variable can turn validation on but not off.
bool IsValidationForced() {
  const char* value = ZEKGetEnv("VRENDER_VALIDATION");
  return value && std::string_view(value) == "1";
}

}  // namespace

bool vDebug::__Internal::s_GPUMakerActivation = false;

vCapabilitiesManager* vCapabilitiesManager::GetInstance() { return s_managers ? &s_managers->capabilities : nullptr; }
vRasterizerManager* vRasterizerManager::GetInstance() { return s_managers ? &s_managers->rasterizer : nullptr; }
vRenderEngineConfig* vRenderEngineConfigManager::GetInstance() { return s_managers ? &s_managers->config : nullptr; }
vDeviceManager* vDeviceManager::GetInstance() { return s_managers ? &s_managers->devices : nullptr; }
vGPUIDManager* vGPUIDManager::GetInstance() { return s_managers ? &s_managers->picking : nullptr; }

// Null also while the back-end runs, where the device lacks sparse textures.
vSparseTextureManager* vSparseTextureManager::GetInstance() {
  return s_managers && s_managers->sparseTextures ? &*s_managers->sparseTextures : nullptr;
}

vGraphicsDebugTools* vGraphicsDebugTools::Get() {
  return s_managers && s_managers->debugger ? &*s_managers->debugger : nullptr;
}

bool vBackendManager::Initialize(const Options& options) {
  // A repeated call succeeds without effect: its options are ignored and the callbacks do not run
  // again.
  if (s_managers) return true;
  if (!gfx::Backend::Start(options.validation || IsValidationForced())) return false;
  s_managers = std::make_unique<Managers>(*gfx::Backend::Get()).release();
  // Runs over a copy, since a callback may register another and so reallocate the list; the new
  // one waits for the next start. The list is kept, so each start after a Terminate calls them all
  // again.
  for (const auto& callback : std::vector(GetStartCallbacks())) callback();
  return true;
}

void vBackendManager::Terminate() {
  if (!s_managers) return;
  vGraphicsCore::Commit(0, true);
  // From here GetInstance gives null, while the managers live on until this scope ends, after the
  // back-end has stopped.
  const std::unique_ptr<Managers> managers(std::exchange(s_managers, nullptr));
  gfx::Backend::Stop();
}

bool vBackendManager::IsAPIForFeature(Feature, EGraphicsAPI api) { return api == vGraphicsCore::GetRenderingAPI(); }

// Registering while the back-end already runs does not call it at once. Empty functions are
// dropped, as calling one would throw.
void vBackendManager::RegisterCallback(std::function<void()> onStarted) {
  if (onStarted) GetStartCallbacks().push_back(std::move(onStarted));
}

void vBackendManager::RegisterCommitCallback(std::function<void()> onCommitted) {
  if (onCommitted) gfx::GetCommitCallbacks().push_back(std::move(onCommitted));
}

vBackendManager::Statistics vBackendManager::GetStatistics() {
  const gfx::LockedBackend backend;
  if (!backend) return {};
  return {backend->CountObjects(), backend->memory.GetBlockCount(), backend->memory.GetBytesInUse()};
}

uint32_t vBackendManager::GetValidationMessageCount() { return gfx::Instance::GetValidationMessageCount(); }

uint32_t vBackendManager::GetDrawCount() {
  const gfx::LockedBackend backend;
  return backend ? backend->GetDrawCount() : 0;
}
