/*
 * Turns a resource id into the runtime object that holds it: the description decides the class,
 * and the new object computes its size before the caller sees it. FindOrCreate keeps one object
 * per id in the caller's table and goes through CreateInstance only when the entry is empty.
 */
#include "passes/vPassRuntimeResource.h"

#include <new>

#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/PassBuffers.h"
#include "passes/resources/PassResourceTables.h"
#include "passes/resources/vPassRuntimeResourceAS.h"
#include "passes/resources/vPassRuntimeResourceRenderTarget.h"
#include "passes/resources/vPassRuntimeResourceTexture.h"
#include "passes/vPassResourceManager.h"

namespace {

vPassRuntimeResource* CreateKind(vPassSystemResourceDesc::EType type, uint32_t id) {
  switch (type) {
    using enum vPassSystemResourceDesc::EType;
    case Texture: return new (std::nothrow) vPassRuntimeResourceTexture(id);
    case RenderTarget: return new (std::nothrow) vPassRuntimeResourceRenderTarget(id);
    case UnorderedBuffer: return new (std::nothrow) vPassRuntimeResourceUnorderedBuffer(id);
    case TextureBuffer: return new (std::nothrow) vPassRuntimeResourceTextureBuffer(id);
    case AS: return new (std::nothrow) vPassRuntimeResourceAS(id);
    default: return nullptr;
  }
}

}  // namespace

vPassRuntimeResource* vPassRuntimeResource::CreateInstance(uint32_t id, const BaseSizes& baseSizes) {
  const vPassSystemResourceDesc* desc = vPassResourceManager::GetDesc(id);
  if (!desc) return nullptr;
  vPassRuntimeResource* resource = CreateKind(desc->type, id);
  // Sizing comes first, so that a render target can answer GetSize before Prepare has made its
  // texture. An id in toldUnusable has been reported already, for example by a Clear pass, and is
  // not reported again.
  if (resource)
    resource->ComputeSize(baseSizes);
  else if (!PassResourceTables::Get().toldUnusable.contains(id))
    TellOnce("%s : resource %x has an unknown type\n  resource \"%s\"", "vPassRuntimeResource::CreateInstance", id,
             RecallResourceName(id).c_str());
  return resource;
}

vPassRuntimeResource* vPassRuntimeResource::FindOrCreate(vResolvedResources& table, uint32_t id,
                                                         const BaseSizes& baseSizes) {
  // The reference makes the new object land in the table, whose entry keeps the returned raw
  // pointer alive. An entry left null by a failure is tried again at the next call.
  ZUN::vRefPtr<vPassRuntimeResource>& resource = table[id];
  if (!resource) resource = CreateInstance(id, baseSizes);
  return resource.Get();
}
