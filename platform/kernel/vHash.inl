// The bodies of vHash.h.

namespace ZUN {

template <class Key, class Value, class Hash, class Equal>
auto vHash<Key, Value, Hash, Equal>::operator=(const vHash& other) -> vHash& {
  if (this == &other) return *this;
  vHash copy;
  if (copy.m_entries.SetCapacity(other.m_entries.Capacity()) &&
      copy.m_buckets.AppendRange(other.m_buckets.Data(), other.BucketCount()))
    copy.m_entries.AppendRange(other.m_entries.Data(), other.Count());
  return *this = std::move(copy);
}

template <class Key, class Value, class Hash, class Equal>
auto vHash<Key, Value, Hash, Equal>::Insert(Sought key, Value value) -> InsertResult {
  const uint32_t hash = Hash()(key);
  if (const uint32_t index = _FindInBucket(key, hash); index != kEndOfChain) return {&m_entries[index], false};
  Entry* entry = _AddEntry(hash, Key(key), std::move(value));
  return {entry, entry != nullptr};
}

template <class Key, class Value, class Hash, class Equal>
Value& vHash<Key, Value, Hash, Equal>::operator[](Sought key) {
  const uint32_t hash = Hash()(key);
  if (const uint32_t index = _FindInBucket(key, hash); index != kEndOfChain) return m_entries[index].value;
  if (Entry* entry = _AddEntry(hash, Key(key), Value())) return entry->value;
  static thread_local Value s_lost;
  return s_lost = Value();
}

template <class Key, class Value, class Hash, class Equal>
bool vHash<Key, Value, Hash, Equal>::Remove(Sought key) {
  const uint32_t index = _FindInBucket(key, Hash()(key));
  if (index == kEndOfChain) return false;
  _LinkTo(index) = m_entries[index].next;
  if (const uint32_t last = Count() - 1; index != last) _LinkTo(last) = index;
  m_entries.RemoveSwap(&m_entries[index]);
  return true;
}

template <class Key, class Value, class Hash, class Equal>
bool vHash<Key, Value, Hash, Equal>::Rehash(uint32_t count) {
  uint32_t buckets = kMinBuckets;
  while (buckets < count || buckets < Count()) {
    if (buckets > UINT32_MAX / 2) return false;
    buckets *= 2;
  }
  if (!m_entries.SetCapacity(buckets) || !_ResetBuckets(buckets)) return false;
  for (uint32_t index = 0; index < Count(); ++index) _Link(index, Hash()(m_entries[index].key));
  return true;
}

template <class Key, class Value, class Hash, class Equal>
void vHash<Key, Value, Hash, Equal>::Clear() {
  const vArray<Entry> removed = std::move(m_entries);  // destroyed once the table is empty
  m_buckets.SetCapacity(0);
  _ResetBuckets(kMinBuckets);
}

template <class Key, class Value, class Hash, class Equal>
inline uint32_t vHash<Key, Value, Hash, Equal>::_FindInBucket(Sought key, uint32_t hash) const {
  if (m_buckets.IsEmpty()) return kEndOfChain;
  uint32_t index = m_buckets[_GetBucket(hash)];
  while (index != kEndOfChain && !Equal()(m_entries[index].key, key)) index = m_entries[index].next;
  return index;
}

template <class Key, class Value, class Hash, class Equal>
auto vHash<Key, Value, Hash, Equal>::_AddEntry(uint32_t hash, Key key, Value&& value) -> Entry* {
  if constexpr (std::is_same_v<Key, vString>) {
    if (Hash()(key) != hash) return nullptr;  // the name's copy got no storage, and is empty
  }
  const bool isFull = Count() == m_entries.Capacity() || Count() == BucketCount();
  if (isFull && !Rehash(BucketCount() * 2)) return nullptr;
  Entry* entry = m_entries.Emplace(Entry{kEndOfChain, std::move(key), std::move(value)});
  _Link(Count() - 1, hash);
  return entry;
}

template <class Key, class Value, class Hash, class Equal>
uint32_t& vHash<Key, Value, Hash, Equal>::_LinkTo(uint32_t index) {
  uint32_t* link = &m_buckets[_GetBucket(Hash()(m_entries[index].key))];
  while (*link != index) link = &m_entries[*link].next;
  return *link;
}

template <class Key, class Value, class Hash, class Equal>
bool vHash<Key, Value, Hash, Equal>::_ResetBuckets(uint32_t count) {
  if (!m_buckets.ResizeUninitialized(count)) return false;
  for (uint32_t& head : m_buckets) head = kEndOfChain;
  return true;
}

}  // namespace ZUN
