#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vOcclusionSystem {

/// A four-bit counter for each node id. Two share a byte, because every query takes a copy of them all.
class ChangeStamps {
 public:
  /// None above the highest id that was ever stepped.
  std::optional<uint8_t> Get(uint32_t id) const {
    if (id >= m_count) return std::nullopt;
    return (m_pairs[id / 2] >> _Shift(id)) & kMask;
  }

  void Step(uint32_t id) {
    if (id >= m_count) {
      m_count = id + 1;
      m_pairs.resize(id / 2 + 1);
    }
    const unsigned next = (*Get(id) + 1) & kMask;
    uint8_t& pair = m_pairs[id / 2];
    pair = static_cast<uint8_t>((pair & ~(kMask << _Shift(id))) | next << _Shift(id));
  }

 private:
  static constexpr unsigned kBits = 4;
  static constexpr unsigned kMask = (1 << kBits) - 1;

  static unsigned _Shift(uint32_t id) { return id % 2 * kBits; }

  std::vector<uint8_t> m_pairs;
  uint32_t m_count = 0;
};

}  // namespace vOcclusionSystem
