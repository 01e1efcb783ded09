#include "passes/resources/vPassRuntimeResourceTexture.h"

#include "core/vResourceManager.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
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
    auto* loaded = dynamic_cast<vTextureResource*>(manager->Get("Texture", desc->texture.file.GetString()));
    if (!loaded) {
      TellOnce("%s : the texture \"%s\" cannot be loaded; passes that use resource \"%s\" find no texture there",
               "vPassRuntimeResourceTexture::Prepare", desc->texture.file.GetString(),
               RecallResourceName(GetName()).c_str());
    }
    _TakeTexture(loaded, desc->texture.access);
  }
  m_isPrepared = true;
}

void vPassRuntimeResourceTexture::Invalidate() {
  _DropTexture();
  m_isPrepared = false;
}
