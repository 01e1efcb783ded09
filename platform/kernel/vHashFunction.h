#pragma once

#include "kernel/MurmurHash3.h"
#include "kernel/vHandle.h"
#include "kernel/vString.h"

namespace ZUN {

/// How vHash hashes a key. Numbers are taken to be well spread already (identifiers, name hashes) and hash to
/// themselves. Any other plain record is hashed as bytes, so its padding must be zero.
template <class Key>
struct vHashFunction {
  uint32_t operator()(const Key& key) const {
    if constexpr (std::is_integral_v<Key> || std::is_enum_v<Key>) {
      const auto number = static_cast<uint64_t>(key);
      return static_cast<uint32_t>(sizeof(Key) > sizeof(uint32_t) ? number ^ (number >> 32) : number);
    } else {
      static_assert(std::is_trivially_copyable_v<Key>, "give this key a hash function of its own");
      return MurmurHash3_x86_32(&key, sizeof key, 0);
    }
  }
};

/// Dividing by the size makes neighbouring objects fall into neighbouring buckets.
template <class T>
struct vHashFunction<T*> {
  uint32_t operator()(const T* key) const {
    return vHashFunction<uint64_t>()(reinterpret_cast<uintptr_t>(key) / sizeof(T));
  }
};

template <class Tag>
struct vHashFunction<handletd<Tag>> {
  uint32_t operator()(handletd<Tag> key) const { return key.value; }
};

template <>
struct vHashFunction<vString> {
  uint32_t operator()(std::string_view key) const { return HashName(key); }
};

/// How vHash compares a stored key with the one looked up: by `==`, or as bytes where there is none.
template <class Key>
struct vEqual {
  template <class Other>
  bool operator()(const Key& stored, const Other& sought) const {
    if constexpr (requires { stored == sought; })
      return stored == sought;
    else
      return std::memcmp(&stored, &static_cast<const Key&>(sought), sizeof(Key)) == 0;
  }
};

}  // namespace ZUN
