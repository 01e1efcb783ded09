#pragma once

#include <array>
#include <span>

#include "frame/occlusion/BoxTable.h"
#include "frame/occlusion/MatrixMirror.h"

namespace vOcclusionSystem {

/// The positions that a query may test, and what decides whether it does.
struct Candidates {
  bool IsTested(uint32_t position) const;

  std::span<const vRenderMatrix::Handle> matrices;
  std::span<const uint32_t> nodeIds;  ///< at least as many
  const vCullOutput::Data* const* cullData;
  uint32_t cullDataBound;
  const BoxTable& boxes;
  const MatrixMirror& mirror;
};

/// The tested positions among some candidates, in order.
struct QueryThreadData {
  /// Replaces the two lists; the used slots and the highest id only grow.
  void Select(const Candidates& candidates, uint32_t first, uint32_t end);

  vArray<uint32_t> nodeIds;
  vArray<QueryEntry> entries;
  ZUN::vBitSet usedSlots;
  uint32_t highestNodeId = 0;
};

/// What the next draw tests. Bit k of its read-back answers entry k.
class Query {
 public:
  /// From `kChunks` positions on, they are split among as many tasks. A smaller query keeps the used slots of those
  /// before it.
  void Build(const Candidates& candidates);
  void Clear();

  /// `highestNodeId` is that of all queries so far.
  const QueryThreadData& Get() const { return m_whole; }

 private:
  static constexpr uint32_t kChunks = 8;

  void _BuildChunks(const Candidates& candidates);
  void _MergeChunks();
  /// Leaves the union of the chunks' used slots in the first.
  void _MergeBitSets();

  QueryThreadData m_whole;
  std::array<QueryThreadData, kChunks> m_chunks;
};

}  // namespace vOcclusionSystem
