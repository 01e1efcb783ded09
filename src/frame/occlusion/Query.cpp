/*
 * Selects which candidate positions the next draw tests, as parallel lists of node ids and entries
 * plus a set of used matrix slots. A small query fills m_whole directly; a larger one fills one
 * QueryThreadData per chunk in parallel, unites the used slots, then joins the lists in chunk
 * order, so the result keeps the order of the positions.
 */
#include "frame/occlusion/Query.h"

#include <algorithm>
#include <utility>

#include "kernel/vTaskManager.h"

namespace vOcclusionSystem {

bool Candidates::IsTested(uint32_t position) const {
  const uint32_t id = nodeIds[position];
  if (id > kMaxIndex || !boxes.Has(position) || !mirror.Has(matrices[position])) return false;
  // Without cull data, or with an id above its bound, the node is tested; otherwise a null entry
  // or an empty visibility mask rules it out.
  return !cullData || id > cullDataBound || (cullData[id] && cullData[id]->visibilityMask != 0);
}

void QueryThreadData::Select(const Candidates& candidates, uint32_t first, uint32_t end) {
  nodeIds.Clear();
  entries.Clear();
  if (!nodeIds.EnsureCapacity(end - first) || !entries.EnsureCapacity(end - first)) return;

  for (uint32_t position = first; position < end; ++position) {
    const uint32_t slot = MatrixMirror::GetSlot(candidates.matrices[position]);
    // IsTested must come first: a handle without an index has an all-ones slot, which must not
    // reach the bit set.
    if (!candidates.IsTested(position) || !usedSlots.Set(slot)) continue;
    nodeIds.Append(candidates.nodeIds[position]);
    entries.Append({position, slot});
    highestNodeId = std::max(highestNodeId, nodeIds.Last());
  }
}

void Query::Build(const Candidates& candidates) {
  VRENDER_PROFILE_SCOPE("Query Node");
  if (candidates.matrices.size() < kChunks) {
    VRENDER_PROFILE_SCOPE("Serial");
    m_whole.Select(candidates, 0, static_cast<uint32_t>(candidates.matrices.size()));
  } else {
    _BuildChunks(candidates);
    _MergeChunks();
  }
}

void Query::Clear() {
  m_whole.nodeIds.Clear();
  m_whole.entries.Clear();
}

void Query::_BuildChunks(const Candidates& candidates) {
  VRENDER_PROFILE_SCOPE("Multithread");
  const auto count = static_cast<uint32_t>(candidates.matrices.size());
  // The last chunk takes the remainder: of 21 positions, the first seven chunks take 2 each and
  // the last takes 14 to 20.
  const uint32_t chunkSize = count / kChunks;
  ZUN::vThreadPoolManager::ParallelFor(kChunks, [&](uint32_t index) {
    VRENDER_PROFILE_SCOPE("Per Thread QueryNode");
    m_chunks[index].usedSlots.ResetAll();
    m_chunks[index].Select(candidates, index * chunkSize, index + 1 < kChunks ? (index + 1) * chunkSize : count);
  });
}

void Query::_MergeChunks() {
  VRENDER_PROFILE_SCOPE("Merge results");
  {
    VRENDER_PROFILE_SCOPE("Perfom MergeBitSet");
    _MergeBitSets();
    // The first chunk is left with the old set, which the next _BuildChunks resets.
    std::swap(m_whole.usedSlots, m_chunks.front().usedSlots);
  }

  VRENDER_PROFILE_SCOPE("Merge request");
  Clear();
  for (const QueryThreadData& chunk : m_chunks) {
    const uint32_t total = m_whole.entries.Count() + chunk.entries.Count();
    // Both lists get their room before either grows, so entry k and node id k still belong
    // together when memory runs out and the remaining chunks are dropped.
    if (!m_whole.nodeIds.EnsureCapacity(total) || !m_whole.entries.EnsureCapacity(total)) return;
    m_whole.nodeIds.AppendRange(chunk.nodeIds.Data(), chunk.nodeIds.Count());
    m_whole.entries.AppendRange(chunk.entries.Data(), chunk.entries.Count());
    m_whole.highestNodeId = std::max(m_whole.highestNodeId, chunk.highestNodeId);
  }
}

void Query::_MergeBitSets() {
  VRENDER_PROFILE_SCOPE("MergeBitSet");
  ZUN::vThreadPoolManager::ParallelReduce(
      kChunks, [this](uint32_t into, uint32_t from) { m_chunks[into].usedSlots.Merge(m_chunks[from].usedSlots); });
}

}  // namespace vOcclusionSystem
