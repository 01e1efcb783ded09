#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "kernel/vAssert.h"

/// What must be remembered of each read-back until it completes. Slots keep their contents, and so their storage, from
/// one use to the next. Running out of them, or naming a free one, is a fatal error.
template <class SlotType, uint32_t PoolSize>
class vReadback {
 public:
  using Slot = SlotType;

  /// The first free slot.
  uint32_t Acquire() {
    const auto free = std::ranges::find(m_used, false);
    if (free == m_used.end()) _Fail("AssertionFailed:false", __LINE__);
    *free = true;
    return static_cast<uint32_t>(free - m_used.begin());
  }
  void Release(uint32_t handle) { m_used[_Check(handle)] = false; }
  Slot& operator[](uint32_t handle) { return m_slots[_Check(handle)]; }

 private:
  [[noreturn]] static void _Fail(const char* message, int line) {
    ZEKFatalError(message, "PrivateInterfaces/vReadback", line);
  }
  uint32_t _Check(uint32_t handle) const {
    if (handle >= PoolSize) _Fail("AssertionFailed:iHandle < PoolSize", __LINE__);
    if (!m_used[handle]) _Fail("AssertionFailed:m_used[iHandle] == true", __LINE__);
    return handle;
  }

  std::array<Slot, PoolSize> m_slots;
  std::array<bool, PoolSize> m_used{};
};
