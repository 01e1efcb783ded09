/*
 * Keeps material tables per slot, so that passes in a slot whose compared settings agree share one
 * table. GetTable() finds or makes a table and resets its idle count, while DeleteUnused() ages
 * the counts and drops tables that were not asked for lately. The cache owns the tables: a
 * returned pointer ends with the entry that DeleteUnused() or Clear() removes.
 */
#include "scene/vMaterialTableCache.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "passes/vRenderPassDesc.h"
#include "scene/vMaterialTable.h"

namespace {

bool SharesTable(const vRenderPassDesc& a, const vRenderPassDesc& b) {
  return a.flags == b.flags && a.shaderOptions == b.shaderOptions && a.colorMode == b.colorMode &&
         a.cullingCamera == b.cullingCamera && a.resource == b.resource && a.filterMask == b.filterMask &&
         a.requiredFilterMask == b.requiredFilterMask && a.bindings == b.bindings;
}

}  // namespace

struct vMaterialTableCache::Cache {
  struct Entry {
    vRenderPassDesc pass;
    std::unique_ptr<vMaterialTable> table;
    uint32_t idleCount = 0;
  };

  std::vector<Entry> entries;  // a few dozen at most, each sought once a frame
  uint32_t frameStamp = 0;
};

vMaterialTableCache::vMaterialTableCache() : m_caches(std::make_unique<Cache[]>(kSlotCount)) {}

vMaterialTableCache::~vMaterialTableCache() = default;

vMaterialTable* vMaterialTableCache::GetTable(uint32_t slot, const vRenderPassDesc& pass) {
  if (slot >= kSlotCount) return nullptr;

  std::vector<Cache::Entry>& entries = m_caches[slot].entries;
  for (Cache::Entry& entry : entries) {
    if (!SharesTable(entry.pass, pass)) continue;
    entry.idleCount = 0;
    return entry.table.get();
  }
  // The table lives on the heap, so pointers handed out earlier survive when the vector grows.
  entries.push_back({pass, std::make_unique<vMaterialTable>(slot)});
  return entries.back().table.get();
}

void vMaterialTableCache::DeleteUnused(uint32_t frameId, uint32_t slot) {
  if (slot >= kSlotCount) return;
  Cache& cache = m_caches[slot];
  // Further calls with the same frame id stop here, so a table ages once per frame however many
  // passes call.
  if (std::exchange(cache.frameStamp, frameId) == frameId) return;

  // With erasing before counting, a table goes on call kMaxIdleFrames + 2 after its last use.
  std::erase_if(cache.entries, [](const Cache::Entry& entry) { return entry.idleCount > kMaxIdleFrames; });
  for (Cache::Entry& entry : cache.entries) ++entry.idleCount;
}

void vMaterialTableCache::Clear() {
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) m_caches[slot].entries.clear();
}
