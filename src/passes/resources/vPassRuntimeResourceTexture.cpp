/*
 * Gives passes a texture that the resource manager loads from the file named in the description.
 * Prepare fetches it once and remembers the attempt; before that, and after Invalidate, GetSize
 * fails, because the size is read from the texture itself.
 */
#include "passes/resources/vPassRuntimeResourceTexture.h"

#include "core/vResourceManager.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemRuntime.h"

vStatus vPassRuntimeResourceTexture::GetSize(ZUN::vTVec2<int>& size) const {
  if (!GetTexture()) return kStatusFail;
  size = _SizeOf(*GetTexture());
  return kStatusOk;
}

void vPassRuntimeResourceTexture::Prepare(const vPassResources*, vPassSystemRuntime* runtime) {
  if (m_isPrepared) return;
  const vPassSystemResourceDesc* desc =
      vPassResourceManager::GetDesc(GetName(), vPassSystemResourceDesc::EType::Texture);
  if (!desc) return;
  if (vResourceManager* manager = vResourceManager::GetInstance()) {
    // The cast gives null both when nothing was loaded and when the resource is of another class.
    auto* loaded = dynamic_cast<vTextureResource*>(manager->Get("Texture", desc->texture.file.GetString()));
    if (!loaded) {
      TellOnce(
          "%s : the texture \"%s\" cannot be loaded; passes that use it find no texture there\n  in %s, resource "
          "\"%s\"",
          "vPassRuntimeResourceTexture::Prepare", desc->texture.file.GetString(),
          runtime ? runtime->GetResourceSetSource() : "", RecallResourceName(GetName()).c_str());
    }
    _TakeTexture(loaded, desc->texture.access);
  }
  // Reached after a failed load too, so the file is not asked for at each frame. Without a
  // description the early return leaves the flag unset, and the next call looks again.
  m_isPrepared = true;
}

void vPassRuntimeResourceTexture::Invalidate() {
  _DropTexture();
  m_isPrepared = false;
}
