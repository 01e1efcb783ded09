// How a push context finds the distinct views among its culling passes.

#include <algorithm>
#include <span>

#include "frame/vPushContext.h"
#include "kernel/Fnv1a.h"

namespace {

using CullingKey = vPushContext::CullingKey;
using Bytes = std::span<const std::byte>;

// The spans point at the arguments themselves, so the arguments must outlive the returned array.
template <class... Members>
std::array<Bytes, sizeof...(Members)> BytesOf(const Members&... members) {
  return {std::as_bytes(std::span(&members, 1))...};
}

/// Keys are compared as bytes, so that a camera whose matrices are not numbers still equals itself.
auto MembersOf(const CullingKey& key) {
  // Hash and equality both go through this list, so they cannot disagree about which members
  // count. A member added to the key but not here would let two views that differ only in it share
  // one culling result. Listing members also keeps padding bytes out of the comparison.
  return BytesOf(key.frustum, key.position, key.projectionType, key.swapchainId, key.view, key.projection,
                 key.stereoType);
}

CullingKey MakeKey(const vCamera& culled, const vCamera& drawn) {
  return {.frustum = culled.GetFrustumForCulling(),
          .position = culled.GetPosition(),
          .projectionType = static_cast<uint8_t>(culled.GetProjectionType()),
          .swapchainId = culled.GetSwapchainId(),
          .view = drawn.GetViewMatrix(),
          .projection = drawn.GetProjMatrix(),
          .stereoType = static_cast<uint8_t>(drawn.GetStereoType())};
}

}  // namespace

size_t CullingKey::Hash::operator()(const CullingKey& key) const {
  uint32_t hash = 0;
  for (const Bytes member : MembersOf(key)) hash = ZUN::Fnv1a(hash, member);
  return hash;
}

bool CullingKey::operator==(const CullingKey& other) const {
  return std::ranges::equal(MembersOf(*this), MembersOf(other), std::ranges::equal);
}

// Gives the pass the index of its view in cullingCameras, and appends a camera only for a key not
// met before. Three passes whose second key equals the first get the indices 0, 0 and 1.
void vPushContext::AddCullingCamera(vCullingPass* view) {
  vCamera* drawn = view ? view->camera.Get() : nullptr;
  if (!drawn) return;

  const uint32_t cullingIndex = drawn->GetCullingIndex();
  const vCamera* culled = cullingIndex < cameras.Count() && cameras[cullingIndex] ? cameras[cullingIndex] : drawn;
  // The count is read before the append, so it is the position the new camera will take. For a
  // known key try_emplace leaves the stored index as it was.
  const auto [entry, isNew] = cullingKeys.try_emplace(MakeKey(*culled, *drawn), cullingCameras.Count());
  if (isNew) cullingCameras.Append(drawn);
  view->cullingCameraIndex = entry->second;
}

// Returns null for a null view and for an index that names no light culling pass.
vLightCullingPass* vPushContext::GetLightCullingPass(const vCullingPass* view) const {
  if (!view || view->lightCullingIndex >= lightCullingPasses.Count()) return nullptr;
  return lightCullingPasses[view->lightCullingIndex].Get();
}
