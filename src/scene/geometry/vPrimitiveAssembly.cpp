/*
 * Maps keys to primitives for one assembly, with the first pair in plain members and a hash map
 * made only when a second one arrives. It stores bare pointers: the table's pool creates the
 * primitives, and the destructor has the table destroy them if this assembly is registered. Copies
 * share the pointers without owning the primitives.
 */
#include "scene/vPrimitiveAssembly.h"

#include "kernel/MurmurHash3.h"
#include "scene/vPrimitiveTable.h"
#include "vFlatMap.h"

namespace {

struct KeyHash {
  size_t operator()(const vPrimitiveKey::Primitive& key) const {
    return ZUN::MurmurHash3_x86_64(key.data(), sizeof key, 0);
  }
};

}  // namespace

struct vPrimitiveAssembly::Map {
  vFlatMap<vPrimitiveKey::Primitive, vPrimitive*, KeyHash> primitives;
};

vPrimitiveAssembly::vPrimitiveAssembly(uint64_t id) : m_id(id) {}

vPrimitiveAssembly::vPrimitiveAssembly(const vPrimitiveAssembly& other) : m_id(other.m_id) { *this = other; }

vPrimitiveAssembly& vPrimitiveAssembly::operator=(const vPrimitiveAssembly& other) {
  if (m_registered) return *this;  // it would lose its own primitives and destroy the other's
  m_firstKey = other.m_firstKey;
  m_first = other.m_first;
  m_others = other.m_others ? std::make_unique<Map>(*other.m_others) : nullptr;
  m_id = other.m_id;
  return *this;
}

vPrimitiveAssembly::~vPrimitiveAssembly() { vPrimitiveTable::GetInstance().RemoveAssembly(this); }

vPrimitive* vPrimitiveAssembly::_Find(const vPrimitiveKey::Primitive& key) const {
  // In an empty assembly m_first is null, so a key that equals the initial m_firstKey still finds
  // nothing.
  if (key == m_firstKey) return m_first;
  if (!m_others) return nullptr;
  const auto entry = m_others->primitives.find(key);
  return entry != m_others->primitives.end() ? entry->second : nullptr;
}

void vPrimitiveAssembly::_Add(const vPrimitiveKey::Primitive& key, vPrimitive* primitive) {
  if (!m_first) {
    m_firstKey = key;
    m_first = primitive;
    return;
  }
  if (!m_others) m_others = std::make_unique<Map>();
  // An entry that already exists is kept by emplace, so callers look the key up with _Find first.
  m_others->primitives.emplace(key, primitive);
}

void vPrimitiveAssembly::_ForEachPrimitive(const std::function<void(vPrimitive*)>& visit) const {
  if (m_first) visit(m_first);
  if (!m_others) return;
  for (const auto& [key, primitive] : m_others->primitives) visit(primitive);
}
