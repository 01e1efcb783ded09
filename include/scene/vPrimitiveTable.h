#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/vObjectPool.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vImmortal.h"
#include "scene/vPrimitive.h"
#include "scene/vPrimitiveAssembly.h"

/// Finds the primitive that belongs to a key of the host's, and creates it on first use, so that everything that names
/// the key shares it. The table keeps no assembly alive.
///
/// One per process. It takes no lock: the caller serialises its use, and the destruction of assemblies with it.
class VRENDER_API vPrimitiveTable {
 public:
  struct QueryResult {
    /// Keep this, or give it to the geometry that draws the primitive: the primitive dies with its assembly.
    std::shared_ptr<vPrimitiveAssembly> assembly;
    vPrimitive* primitive = nullptr;
    /// Whether this call made the primitive, which is then still empty.
    bool created = false;
  };

  static vPrimitiveTable& GetInstance();

  vPrimitiveTable(const vPrimitiveTable&) = delete;
  vPrimitiveTable& operator=(const vPrimitiveTable&) = delete;

  /// The result is empty only if memory is exhausted.
  QueryResult AddPrimitive(const vPrimitiveKey& key);
  /// The result is empty if there is no such primitive.
  QueryResult FindPrimitive(const vPrimitiveKey& key);

  /// A new primitive without a key, which lives until EmptyVolatilePool. Null if memory is exhausted.
  vPrimitive* CreateVolatilePrimitive();
  void EmptyVolatilePool();

  static vPrimitive* GetPrimitivePtr(handlep<vPrimitive> primitive) { return primitive.value; }
  /// Has nothing to do: assemblies leave the table on their own.
  static void ClearMap() {}

 private:
  friend class vPrimitiveAssembly;
  friend class ZUN::vImmortal<vPrimitiveTable>;

  static constexpr size_t kPrimitivesPerBlock = 1024;

  vPrimitiveTable() = default;

  std::shared_ptr<vPrimitiveAssembly> _FindAssembly(uint64_t id);
  void RemoveAssembly(vPrimitiveAssembly* assembly);

  std::weak_ptr<vPrimitiveAssembly> m_lastAssembly;  // consecutive keys mostly share one
  std::unordered_map<uint64_t, std::weak_ptr<vPrimitiveAssembly>> m_assemblies;
  vObjectPool<vPrimitive, kPrimitivesPerBlock> m_assemblyPool;
  vObjectPool<vPrimitive, kPrimitivesPerBlock> m_volatilePool;
  std::vector<vPrimitive*> m_volatilePrimitives;
};
