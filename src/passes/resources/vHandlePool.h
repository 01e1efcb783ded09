#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "kernel/vHandle.h"

/// Owns records that are named by handles: the slot's index plus one in the low 24 bits, and above them a generation,
/// which makes the handle of a removed record invalid.
template <class Tag, class Record>
class vHandlePool {
 public:
  handletd<Tag> Add(std::unique_ptr<Record> record) {
    if (m_freeSlots.empty()) _Grow();
    Slot& slot = m_slots[m_freeSlots.front()];
    m_freeSlots.pop_front();
    slot.record = std::move(record);
    return slot.handle;
  }

  /// Null for an invalid handle.
  Record* Find(handletd<Tag> handle) const {
    const uint32_t index = _IndexOf(handle);
    return index < m_slots.size() && m_slots[index].handle == handle ? m_slots[index].record.get() : nullptr;
  }

  /// The handle must be valid.
  void Remove(handletd<Tag> handle) {
    Slot& slot = m_slots[_IndexOf(handle)];
    slot.handle.value += kGenerationStep;
    slot.record.reset();
    m_freeSlots.push_back(_IndexOf(handle));
  }

 private:
  static constexpr uint32_t kGenerationStep = 1 << 24;
  static constexpr uint32_t kSlotsPerGrowth = 32;

  struct Slot {
    handletd<Tag> handle;
    std::unique_ptr<Record> record;
  };

  static uint32_t _IndexOf(handletd<Tag> handle) { return handle.value % kGenerationStep - 1; }

  void _Grow() {
    for (uint32_t i = 0; i < kSlotsPerGrowth; ++i) {
      m_freeSlots.push_back(m_slots.size());
      m_slots.push_back({handletd<Tag>(m_freeSlots.back() + 1), nullptr});
    }
  }

  std::vector<Slot> m_slots;
  std::deque<uint32_t> m_freeSlots;  // longest free first, so that a generation comes round as late as possible
};
