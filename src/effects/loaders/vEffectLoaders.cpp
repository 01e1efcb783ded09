/*
 * Turns effect and constant buffer files into resources and refuses to unload null. An XML effect
 * is parsed into a description first, and vEffect::CreateInstance then builds the effect from it.
 */
#include "effects/vEffectLoaders.h"

#include "effects/loaders/Unload.h"
#include "effects/vEffect.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"

vResource* vXMLLoader::LoadEffect(const char* path, vQOVALoader::EFormat format) {
  vEffect::Desc desc;
  // GetLoader is reached only once the vQOVALoader instance is known to exist. A missing instance
  // and a failed parse both give null.
  if (!vQOVALoader::GetInstance() || Failed(GetLoader().LoadEffectDesc(path, format, desc))) return nullptr;
  return vEffect::CreateInstance(desc);
}

vStatus vPQOVA0Loader::Unload(vResource* resource) const {
  return RefuseNullOnUnload(resource, "vPQOVA0Loader::Unload : trying to delete NULL pqova0 effect");
}

vStatus vPQOVA1Loader::Unload(vResource* resource) const {
  return RefuseNullOnUnload(resource, "vPQOVA1Loader::Unload : trying to delete NULL pqova1 effect");
}

vResource* vConstantBufferXMLLoader::Load(const char* path) const {
  // Here the loader makes the resource itself, with no description in between; without the
  // vQOVALoader instance the result is null.
  return vQOVALoader::GetInstance() ? GetLoader().LoadConstantBuffer(path) : nullptr;
}

vStatus vConstantBufferXMLLoader::Unload(vResource* resource) const {
  return RefuseNullOnUnload(resource, "vConstantBufferLoader::Unload : trying to delete NULL constant buffer");
}

vResource* vEffectLoader::Load(const char* path) const {
  ZUN::vJSONInputSerializer file;
  ZUN::vString name;
  if (Succeeded(file.SetSourceFile(path))) file.Exchange("EffectName", name);
  ZUN::LogDefault(ZUN::kLogWarning, "Unable to create effect desc : %s", name.GetString());
  return nullptr;
}
