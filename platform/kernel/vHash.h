#pragma once

#include "kernel/vArray.h"
#include "kernel/vHashFunction.h"

namespace ZUN {

/// A chained hash table whose entries lie in one dense array. Iteration is in order of insertion, except that a
/// removal moves the last entry into the hole; callers that list a table show that order. Inserting or removing
/// invalidates pointers into the table. Names are looked up by any text, without a copy. One thread at a time.
template <class Key, class Value, class Hash = vHashFunction<Key>, class Equal = vEqual<Key>>
class vHash {
  using Sought = std::conditional_t<std::is_same_v<Key, vString>, std::string_view, const Key&>;

 public:
  using RelocatableType = vHash;

  struct Entry {
    using RelocatableType = std::conditional_t<vRelocatable<Key> && vRelocatable<Value>, Entry, void>;

    uint32_t next;  ///< the table's own: the following entry of the chain
    Key key;
    Value value;
  };

  struct InsertResult {
    Entry* entry;  ///< null when the table could not grow
    bool inserted;
  };

  /// Holds no storage until the first insertion.
  constexpr vHash() = default;
  /// Makes room for `count` entries.
  explicit vHash(uint32_t count) { Rehash(count); }
  vHash(const vHash& other) { *this = other; }
  vHash(vHash&&) noexcept = default;
  /// The copy is empty if its storage cannot be had.
  vHash& operator=(const vHash& other);
  vHash& operator=(vHash&&) noexcept = default;
  ~vHash() { m_buckets.SetCapacity(0); }  // so that the values' destructors find an empty table

  uint32_t Count() const { return m_entries.Count(); }
  bool IsEmpty() const { return m_entries.IsEmpty(); }
  uint32_t BucketCount() const { return m_buckets.Count(); }

  /// Null when the key is absent.
  const Value* Find(Sought key) const {
    const uint32_t index = _FindInBucket(key, Hash()(key));
    return index == kEndOfChain ? nullptr : &m_entries[index].value;
  }
  Value* Find(Sought key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
  bool Contains(Sought key) const { return Find(key) != nullptr; }

  /// A key that is present keeps its value.
  InsertResult Insert(Sought key, Value value);
  /// Adds a value-initialised entry for an absent key. If the table cannot grow, what is written is lost.
  Value& operator[](Sought key);
  bool Remove(Sought key);
  /// Rebuilds the table with room for at least `count` entries, in the same order.
  bool Rehash(uint32_t count);
  /// Removes every entry and gives the entries' storage back.
  void Clear();

  Entry* begin() { return m_entries.begin(); }
  const Entry* begin() const { return m_entries.begin(); }
  Entry* end() { return m_entries.end(); }
  const Entry* end() const { return m_entries.end(); }

 private:
  static constexpr uint32_t kEndOfChain = UINT32_MAX;
  static constexpr uint32_t kMinBuckets = 4;

  uint32_t _GetBucket(uint32_t hash) const { return hash & (BucketCount() - 1); }
  uint32_t _FindInBucket(Sought key, uint32_t hash) const;
  Entry* _AddEntry(uint32_t hash, Key key, Value&& value);
  void _Link(uint32_t index, uint32_t hash) {
    m_entries[index].next = std::exchange(m_buckets[_GetBucket(hash)], index);
  }
  /// The bucket head or `next` field that leads to an entry.
  uint32_t& _LinkTo(uint32_t index);
  bool _ResetBuckets(uint32_t count);

  vArray<uint32_t> m_buckets;  // a power of two of chain heads, or none
  vArray<Entry> m_entries;
};

}  // namespace ZUN

#include "kernel/vHash.inl"
