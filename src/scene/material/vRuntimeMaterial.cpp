/*
 * Owns a material's state command and two descriptor sets, which move between objects and are
 * deleted once, and copies its constants into a buffer.
 */
#include "scene/vRuntimeMaterial.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/vCmdGroupManager.h"
#include "graphics/vGraphicsCore.h"

vRuntimeMaterial::vRuntimeMaterial(vRuntimeMaterial&& other) noexcept { *this = std::move(other); }

vRuntimeMaterial& vRuntimeMaterial::operator=(vRuntimeMaterial&& other) noexcept {
  if (this == &other) return *this;
  // Drops this object's own handles first, since the assignments below would overwrite and leak
  // them.
  Release();
  material = other.material;
  shader = other.shader;
  constants = other.constants;
  // Handles are taken out of `other`, so its destructor does not delete them too; the plain
  // pointers and keys are merely copied.
  stateCommand = std::exchange(other.stateCommand, {});
  resourceKey = other.resourceKey;
  samplerKey = other.samplerKey;
  resourceDescriptorSet = std::exchange(other.resourceDescriptorSet, {});
  samplerDescriptorSet = std::exchange(other.samplerDescriptorSet, {});
  return *this;
}

vRuntimeMaterial::~vRuntimeMaterial() { Release(); }

void vRuntimeMaterial::Release() {
  // Emptying each handle makes a repeated Release() harmless.
  if (resourceDescriptorSet) vGraphicsCore::DeleteDescriptorSet(nullptr, std::exchange(resourceDescriptorSet, {}));
  if (samplerDescriptorSet) vGraphicsCore::DeleteDescriptorSet(nullptr, std::exchange(samplerDescriptorSet, {}));
  if (stateCommand) vCmdGroupManager::Delete(std::exchange(stateCommand, {}));
}

void vRuntimeMaterial::CopyConstants(const vUserConstantBuffer& buffer, void* destination) const {
  auto* bytes = static_cast<uint8_t*>(destination);
  uint32_t copied = 0;
  if (constants && buffer.userIndex < constants->Count()) {
    const vBlob& values = (*constants)[buffer.userIndex];
    copied = std::min(buffer.size, values.Size());
    std::copy_n(values.Data(), copied, bytes);
  }
  // Clears what the values do not cover: 48 bytes for a buffer of 64 leave 16 zeros, and no values
  // leave 64.
  std::memset(bytes + copied, 0, buffer.size - copied);
}
