/*
 * Works out the size of render targets, and holds the checks and message helpers that go with it.
 * ComputeRenderTargetSize walks from a target along its size references to a back buffer or a
 * target with a size of its own, then applies ComputeExtent to each target on the way back.
 * HasParent decides both where the walk stops and whether "Width" and "Height" can be factors or
 * are texels. The descriptions, and the names already reported as unusable, come from
 * PassResourceTables.
 */
#include "passes/resources/ResourceSizes.h"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/PassResourceTables.h"
#include "passes/vPassResourceManager.h"

namespace {

using ESize = vPassSystemResourceDesc::ESize;
using RenderTarget = vPassSystemResourceDesc::RenderTarget;

constexpr char kComputeSize[] = "vPassResourceManager::ComputeRenderTargetSize";


/// One component of a target's size, from its "Width" or "Height" and that component of its parent's size.
int ComputeExtent(const RenderTarget& target, float given, int parent) {
  if (!HasParent(target)) return ToExtent(given);
  // Limits the parent's size again, as GreaterPowerOf2 can exceed `kMaxTargetExtent`: a parent of
  // 65536 gives 131072, which counts as 0 for a child.
  const auto extent = static_cast<uint32_t>(ToExtent(static_cast<float>(parent)));
  switch (target.sizeMode) {
    // 1080 becomes 1620 and then 1024; 1440 becomes 2160 and then 2048. The step up comes about a
    // third above the lower power: 1365 gives 1024 and 1366 gives 2048.
    case ESize::NearestPowerOf2: return static_cast<int>(std::bit_floor(extent + extent / 2));
    // Strictly greater: 1000 gives 1024, but 1024 gives 2048, and 0 gives 1.
    case ESize::GreaterPowerOf2: return static_cast<int>(std::bit_ceil(extent + 1));
    // Rounds to nearest: 1081 times 0.5 is 540.5 and gives 541.
    default: return ToExtent(static_cast<float>(extent) * given + 0.5f);
  }
}

/// Tells why when there is none, once, with the "SizeReference" of `child` that leads to it, unless that was told when
/// the runtime was made.
const RenderTarget* FindRenderTarget(uint32_t id, uint32_t child) {
  const std::unordered_set<uint32_t>& told = PassResourceTables::Get().toldUnusable;
  // The lookup by type stays silent, while the one by id alone would report a missing description
  // itself.
  const bool isTold = told.contains(id) || told.contains(child);
  const vPassSystemResourceDesc* desc =
      isTold ? vPassResourceManager::GetDesc(id, vPassSystemResourceDesc::EType::RenderTarget)
             : vPassResourceManager::GetDesc(id);
  const char* fault = nullptr;
  if (!desc)
    fault = "desc not found";
  else if (desc->type != vPassSystemResourceDesc::EType::RenderTarget)
    fault = "type mismatch";
  else if (desc->renderTarget.sizeMode > ESize::GreaterPowerOf2)
    fault = "invalid enum";
  else
    return &desc->renderTarget;
  if (isTold) return nullptr;
  const std::string where = child != 0 ? WhereDeclared(child) + ", \"SizeReference\"" : WhereDeclared(id);
  TellOnce("%s : %s\n  in %s", kComputeSize, fault, where.c_str());
  return nullptr;
}

/// Tells, once for each loop whichever of its targets is asked for, the references that lead round `loop`, with the
/// file that declared the target that closes it.
void TellSizeLoop(std::vector<uint32_t> loop) {
  std::vector<std::string> names;
  for (const uint32_t id : loop) names.push_back(RecallResourceName(id));
  // Starting from the least name gives the same text wherever the walk entered: B, C, A becomes "A
  // -> B -> C -> A". `loop` turns by the same amount, so its last id is C, whose reference leads
  // back to A.
  const auto first = std::ranges::min_element(names) - names.begin();
  std::rotate(names.begin(), names.begin() + first, names.end());
  std::rotate(loop.begin(), loop.begin() + first, loop.end());
  std::string path;
  for (const std::string& name : names) path += name + " -> ";
  path += names.front();
  TellOnce("%s : the size of resource %s depends on itself (%s); it has no size\n  in %s, \"SizeReference\"",
           kComputeSize, names.front().c_str(), path.c_str(), WhereDeclared(loop.back()).c_str());
}

}  // namespace

std::string WhereDeclared(uint32_t resource) {
  const PassResourceTables::DeclaredDesc* declared = PassResourceTables::Get().resourceDescs.Find(resource);
  const std::string source = declared && !declared->source.empty() ? declared->source : "a resource set built in code";
  return source + ", resource \"" + RecallResourceName(resource) + "\"";
}

std::string QuoteResourceType(vPassSystemResourceDesc::EType type) {
  for (const auto& [name, value] : ZUN::GetEnumMap<vPassSystemResourceDesc::EType>())
    if (value == type) return "\"" + name + "\"";
  return "an unknown type";
}

bool IsOwnSizeTooLarge(const RenderTarget& target) {
  constexpr auto kMost = static_cast<float>(kMaxTargetExtent);
  return !target.isTextureView && !HasParent(target) && (target.width > kMost || target.height > kMost);
}

bool HasParent(const RenderTarget& target) {
  // Without a reference, ScaleParent takes "Width" and "Height" as texels, like FixedSize.
  if (target.sizeMode == ESize::ScaleParent) return target.sizeReference != 0;
  return target.sizeMode == ESize::NearestPowerOf2 || target.sizeMode == ESize::GreaterPowerOf2;
}

bool HasNoTexels(const RenderTarget& target) {
  if (target.isTextureView) return false;
  if (target.sizeMode != ESize::FixedSize && target.sizeMode != ESize::ScaleParent) return false;
  const bool isFactor = HasParent(target);
  // Written as negations so that NaN counts as lacking. 0.5 is enough as a factor but not as a
  // number of texels.
  const auto lacks = [&](float extent) { return isFactor ? !(extent > 0) : !(extent >= 1); };
  return lacks(target.width) || lacks(target.height);
}

// The range is tested before the cast, because converting a float that does not fit an int is
// undefined. NaN fails the test and gives 0.
int ToExtent(float texels) { return texels >= 0 && texels <= static_cast<float>(kMaxTargetExtent) ? static_cast<int>(texels) : 0; }

ZUN::vTVec2<int> SelectBaseSize(const vPassRuntimeResource::BaseSizes& sizes, uint32_t swapchainId, uint32_t resource) {
  if (swapchainId < sizes.size()) return sizes[swapchainId];
  ZUN::LogDefault(ZUN::kLogWarning, "%s : resource %s has the invalid SwapchainID %u",
                  "vPassRuntimeResource::ComputeSize", RecallResourceName(resource).c_str(), swapchainId);
  // Falls back to the entry at index 0, not to an empty size.
  return sizes[0];
}

void vPassResourceManager::ComputeRenderTargetSize(uint32_t id, const ZUN::vTVec2<int>& base, ZUN::vTVec2<int>& size) {
  // Follow the size references up to something that has a size of its own, then derive the sizes on the way back.
  std::vector<const RenderTarget*> chain;
  std::vector<uint32_t> ids;  // of `chain`
  std::unordered_set<uint32_t> visited;
  ZUN::vTVec2<int> result;
  // `chain` is not empty when this step runs, since a missing target leaves the loop below.
  for (;; id = chain.back()->sizeReference) {
    if (IsBackBuffer(id)) {
      result = base;
      break;
    }
    if (!visited.insert(id).second) {
      // Only the ids from the first visit of `id` on form the loop: for X -> A -> B -> A that is A
      // and B, without X.
      TellSizeLoop({std::ranges::find(ids, id), ids.end()});
      // With no chain nothing is derived, and `result` keeps its initial value.
      chain.clear();
      break;
    }
    const RenderTarget* target = FindRenderTarget(id, ids.empty() ? 0 : ids.back());
    if (target) {
      chain.push_back(target);
      ids.push_back(id);
    }
    if (!target || !HasParent(*target)) break;
  }

  // Runs from the far end back to the target asked for. With a 1920 by 1080 back buffer, a parent
  // at factor 1 gives 1920 by 1080, and then its child at 0.5 gives 960 by 540.
  for (; !chain.empty(); chain.pop_back()) {
    const RenderTarget& target = *chain.back();
    result = {ComputeExtent(target, target.width, result.x), ComputeExtent(target, target.height, result.y)};
  }
  size = result;
}
