#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vFlatMap.h"

namespace gfx {

/// Numbers the distinct states of a batch. `State` has no padding, and is compared as bytes. Number 0 is the default.
template <class State>
class StateTable {
 public:
  StateTable() { Reset(); }

  /// Nothing when the numbers have run out.
  std::optional<uint16_t> Intern(const State& state) {
    if (SameBytes()(m_states[m_last], state)) return m_last;
    if (const auto found = m_numbers.find(state); found != m_numbers.end()) return m_last = found->second;
    if (m_states.size() > std::numeric_limits<uint16_t>::max()) return std::nullopt;
    m_last = static_cast<uint16_t>(m_states.size());
    m_states.push_back(state);
    m_numbers.emplace(state, m_last);
    return m_last;
  }

  std::span<const State> GetAll() const { return m_states; }

  void Reset() {
    m_states.assign(1, State{});
    m_numbers.clear();
    m_numbers.emplace(State{}, 0);
    m_last = 0;
  }

 private:
  struct HashBytes {
    size_t operator()(const State& state) const {
      return std::hash<std::string_view>()({reinterpret_cast<const char*>(&state), sizeof state});
    }
  };
  struct SameBytes {
    bool operator()(const State& a, const State& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
  };

  std::vector<State> m_states;
  vFlatMap<State, uint16_t, HashBytes, SameBytes> m_numbers;
  uint16_t m_last = 0;
};

}  // namespace gfx
