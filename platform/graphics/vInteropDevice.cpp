/*
 * Keeps the textures that the engine shares with another user, and the lock by which the two take
 * turns. Creation makes a back-end texture and enters it in a registry; the handle given out is
 * the address of the entry. The other calls look that address up first, and do nothing or give
 * handle 0 when it is not there.
 */
#include "graphics/vInteropDevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "graphics/vGraphicsCore.h"
#include "kernel/vImmortal.h"

namespace {

// Derives from the public type so that its address can serve as the handle. `turns` admits many
// readers or one writer.
struct SharedTexture : vInteropTexture {
  handletd<vTexture> texture;
  std::shared_mutex turns;
};

struct Registry {
  std::mutex mutex;
  std::map<const vInteropTexture*, std::shared_ptr<SharedTexture>> textures;
};

Registry& GetRegistry() {
  static ZUN::vImmortal<Registry> s_registry;
  return *s_registry;
}

// The address is only compared, never followed, so a stale one can be looked up. The shared
// pointer keeps the entry alive once the registry's mutex is released.
std::shared_ptr<SharedTexture> Find(handlep<vInteropTexture> handle) {
  Registry& registry = GetRegistry();
  const std::lock_guard lock(registry.mutex);
  const auto found = registry.textures.find(handle.value);
  return found != registry.textures.end() ? found->second : nullptr;
}

}  // namespace

void vInteropDevice::CreateInteropTexture(const vInteropTexture::Desc& desc, handlep<vInteropTexture>* out) {
  if (!out) return;
  *out = nullptr;
  if (desc.foreign) return;

  const auto shared = std::make_shared<SharedTexture>();
  const vTexture::ResourceDesc texture = {.width = desc.width,
                                          .height = desc.height,
                                          .format = desc.format,
                                          .usage = vTexture::RenderTarget,
                                          .interop = true};
  vGraphicsCore::CreateTexture(nullptr, texture, &shared->texture);
  // Entered only when the back end gave a texture, so a registered entry has a handle other than
  // 0.
  if (!shared->texture) return;

  Registry& registry = GetRegistry();
  const std::lock_guard lock(registry.mutex);
  registry.textures.emplace(shared.get(), shared);
  *out = shared.get();
}

void vInteropDevice::DeleteInteropTexture(handlep<vInteropTexture> texture) {
  // Must come before the lock and the erase: GetRstTexture needs the entry, and takes the same
  // mutex, which is not recursive.
  vGraphicsCore::DeleteTexture(nullptr, GetRstTexture(texture));
  Registry& registry = GetRegistry();
  const std::lock_guard lock(registry.mutex);
  registry.textures.erase(texture.value);
}

handletd<vTexture> vInteropDevice::GetRstTexture(handlep<vInteropTexture> texture) {
  const auto shared = Find(texture);
  return shared ? shared->texture : handletd<vTexture>();
}

void vInteropDevice::Lock(handlep<vInteropTexture> texture, Access access) {
  // Find has released the registry's mutex by now, so waiting for a turn does not hold up calls
  // for other textures.
  if (const auto shared = Find(texture)) access == Access::Write ? shared->turns.lock() : shared->turns.lock_shared();
}

// `access` must be what Lock was given, as it picks between the exclusive and the shared release.
void vInteropDevice::Unlock(handlep<vInteropTexture> texture, Access access) {
  if (const auto shared = Find(texture))
    access == Access::Write ? shared->turns.unlock() : shared->turns.unlock_shared();
}
