/*
 * Finds or creates primitives by assembly and key, and hands out separate volatile ones that are
 * destroyed together. The table refers to assemblies weakly, so the shared pointers in its results
 * keep them alive. When the last one goes, the assembly's destructor calls back here to leave the
 * map and have its primitives destroyed in the pool.
 */
#include "scene/vPrimitiveTable.h"

#include <utility>

vPrimitiveTable& vPrimitiveTable::GetInstance() {
  // Immortal, because assemblies that static objects hold still leave it when they die.
  static ZUN::vImmortal<vPrimitiveTable> s_table;
  return *s_table;
}

vPrimitiveTable::QueryResult vPrimitiveTable::AddPrimitive(const vPrimitiveKey& key) {
  std::shared_ptr<vPrimitiveAssembly> assembly = _FindAssembly(key.assemblyId);
  if (!assembly) {
    assembly = std::make_shared<vPrimitiveAssembly>(key.assemblyId);
    assembly->m_registered = true;
    m_assemblies[key.assemblyId] = m_lastAssembly = assembly;
  }
  if (vPrimitive* primitive = assembly->_Find(key.primitive)) return {std::move(assembly), primitive};

  vPrimitive* primitive = m_assemblyPool.Create();
  // An assembly made just above dies with the local pointer here, and its destructor takes it out
  // of the map again.
  if (!primitive) return {};
  assembly->_Add(key.primitive, primitive);
  return {.assembly = std::move(assembly), .primitive = primitive, .created = true};
}

vPrimitiveTable::QueryResult vPrimitiveTable::FindPrimitive(const vPrimitiveKey& key) {
  std::shared_ptr<vPrimitiveAssembly> assembly = _FindAssembly(key.assemblyId);
  vPrimitive* primitive = assembly ? assembly->_Find(key.primitive) : nullptr;
  if (!primitive) return {};
  return {std::move(assembly), primitive};
}

vPrimitive* vPrimitiveTable::CreateVolatilePrimitive() {
  vPrimitive* primitive = m_volatilePool.Create();
  if (primitive) m_volatilePrimitives.push_back(primitive);
  return primitive;
}

void vPrimitiveTable::EmptyVolatilePool() {
  // Newest first, so that the pool hands its slots out in the same order again.
  for (; !m_volatilePrimitives.empty(); m_volatilePrimitives.pop_back()) {
    // Pointers that CreateVolatilePrimitive returned are dead from here on.
    m_volatilePool.Destroy(m_volatilePrimitives.back());
  }
}

std::shared_ptr<vPrimitiveAssembly> vPrimitiveTable::_FindAssembly(uint64_t id) {
  // Repeated look-ups of one id are answered without searching the map.
  if (auto last = m_lastAssembly.lock(); last && last->GetId() == id) return last;

  const auto entry = m_assemblies.find(id);
  if (entry == m_assemblies.end()) return nullptr;
  m_lastAssembly = entry->second;
  return m_lastAssembly.lock();
}

void vPrimitiveTable::RemoveAssembly(vPrimitiveAssembly* assembly) {
  // An unregistered copy has the same id and pointers, so without this test its death would
  // unregister the original and destroy its primitives.
  if (!assembly->m_registered) return;
  m_assemblies.erase(assembly->GetId());
  assembly->_ForEachPrimitive([this](vPrimitive* primitive) { m_assemblyPool.Destroy(primitive); });
}
