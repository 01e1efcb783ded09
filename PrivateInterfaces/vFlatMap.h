#pragma once

#include <tsl/robin_map.h>

#include <cstdint>

/// The standard hash, mixed: it is the identity for numbers and addresses, whose low bits are often all alike.
template <class Key>
struct vFlatHash {
  size_t operator()(const Key& key) const {
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    const uint64_t mixed = std::hash<Key>()(key) * kGoldenRatio;
    return mixed ^ (mixed >> 32);
  }
};

/// The engine's open-addressing map, for tables whose order does not matter. Inserting or erasing invalidates
/// references, and an iterator gives write access through `value()`.
template <class Key, class Value, class Hash = vFlatHash<Key>, class Equal = std::equal_to<Key>>
class vFlatMap : public tsl::robin_map<Key, Value, Hash, Equal> {
 public:
  vFlatMap() { this->max_load_factor(kMaxLoad); }

 private:
  static constexpr float kMaxLoad = 0.8f;
};
