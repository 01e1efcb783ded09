#include "passes/resources/vPassRuntimeResourceTexture.h"

#include "core/vResourceManager.h"
#include "passes/vPassResourceManager.h"

vStatus vPassRuntimeResourceTexture::GetSize(ZUN::vTVec2<int>& size) const {
  if (!GetTexture()) return kStatusFail;
  size = _SizeOf(*GetTexture());
  return kStatusOk;
}

void vPassRuntimeResourceTexture::Prepare(const vPassResources*, vPassSystemRuntime*) {
  if (m_isPrepared) return;
  const vPassSystemResourceDesc* desc =
      vPassResourceManager::GetDesc(GetName(), vPassSystemResourceDesc::EType::Texture);
  if (!desc) return;
  if (vResourceManager* manager = vResourceManager::GetInstance()) {
    vResource* loaded = manager->Get("Texture", desc->texture.file.GetString());
    _TakeTexture(dynamic_cast<vTextureResource*>(loaded), desc->texture.access);
  }
  m_isPrepared = true;
}

void vPassRuntimeResourceTexture::Invalidate() {
  _DropTexture();
  m_isPrepared = false;
}
