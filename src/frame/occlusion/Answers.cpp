/*
 * Carries an occlusion query from its slot to a result for each node. A slot is filled while
 * current, launched, and decoded by its index, which replaces the earlier results and frees it.
 */
#include "frame/occlusion/Answers.h"

#include <algorithm>
#include <span>
#include <utility>

#include "frame/occlusion/GrowingBuffer.h"

namespace vOcclusionSystem {

Answers::Slot& Answers::GetCurrent() {
  if (!m_current) m_current = m_slots.Acquire();
  return m_slots[*m_current];
}

bool Answers::AllocateBits(uint32_t wordCount) {
  VRENDER_PROFILE_SCOPE("Readback Buffer");
  Slot& slot = GetCurrent();
  // Drops the old destinations first, so that a failed allocation leaves none from an earlier
  // query.
  slot.bits = {};
  for (std::shared_ptr<void>& bits : slot.bits) {
    bits = m_memory->AllocateBuffer(PowerOfTwoAbove(wordCount) * sizeof(uint32_t));
    if (!bits) return false;
    // A read-back that fails writes nothing, and must then hide nothing.
    std::fill_n(static_cast<uint32_t*>(bits.get()), wordCount, UINT32_MAX);
  }
  m_memory->DecreaseLifetime();
  return true;
}

// Throws std::bad_optional_access if no slot is current.
uint32_t Answers::Launch() { return std::exchange(m_current, std::nullopt).value(); }

void Answers::Decode(uint32_t index, uint32_t viewCount, uint32_t highestNodeId) {
  VRENDER_PROFILE_SCOPE("OcclusionCallback");
  constexpr uint32_t kWordBits = ZUN::vBitSet::kWordBits;
  Slot& slot = m_slots[index];
  // If this fails, the completed stamps stay as they were, but the slot is still freed. No node id
  // in the slot may exceed highestNodeId.
  if (m_results.Resize(highestNodeId + 1)) {
    std::ranges::fill(m_results, kNotTested);
    for (uint32_t entry = 0; entry < slot.nodeIds.Count(); ++entry) {
      uint32_t word = 0;
      for (const std::shared_ptr<void>& bits : std::span(slot.bits).first(viewCount))
        word |= static_cast<const uint32_t*>(bits.get())[entry / kWordBits];
      // With 32-bit words, entry 37 is bit 5 of word 1.
      m_results[slot.nodeIds[entry]] = (word >> entry % kWordBits) & 1 ? kVisible : kOccluded;
    }
    m_completedStamps = slot.stamps;
  }
  slot.nodeIds.Clear();
  m_slots.Release(index);
}

}  // namespace vOcclusionSystem
