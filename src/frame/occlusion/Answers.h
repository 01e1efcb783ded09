#pragma once

#include <array>
#include <memory>
#include <optional>

#include "core/vCPUBufferPool.h"
#include "frame/occlusion/ChangeStamps.h"
#include "frame/vOcclusionSystem.h"
#include "vReadback.h"

namespace vOcclusionSystem {

/// There are two of everything that belongs to an eye or a GPU.
inline constexpr uint32_t kViewCount = 2;

/// The queries that wait for an answer, and the answers of the last that got one.
/// A query's slot is current from when it is asked, then in flight, and free again once it is decoded.
class Answers {
 public:
  static constexpr uint32_t kMaxInFlight = 10;

  struct Slot {
    vArray<uint32_t> nodeIds;  ///< bit k answers element k
    std::array<std::shared_ptr<void>, kViewCount> bits;
    ChangeStamps stamps;  ///< as they were when the query was asked
  };

  bool HasCurrent() const { return m_current.has_value(); }
  /// Takes a free slot if none is current.
  Slot& GetCurrent();
  /// Gives the current slot new destinations for the read-back. False when memory is exhausted.
  bool AllocateBits(uint32_t wordCount);
  /// Puts the current slot in flight, and returns its index.
  uint32_t Launch();

  /// A node is visible if any of the slot's first `viewCount` destinations says so. Frees the slot.
  void Decode(uint32_t index, uint32_t viewCount, uint32_t highestNodeId);
  const vArray<uint8_t>& GetResults() const { return m_results; }
  const ChangeStamps& GetCompletedStamps() const { return m_completedStamps; }

 private:
  const std::shared_ptr<vCPUBufferPool> m_memory = vCPUBufferPool::Create();
  vReadback<Slot, kMaxInFlight> m_slots;
  std::optional<uint32_t> m_current;
  vArray<uint8_t> m_results;  // by node id
  ChangeStamps m_completedStamps;
};

}  // namespace vOcclusionSystem
