#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "kernel/vExport.h"

class vPrimitive;

/// Names a primitive in the vPrimitiveTable. The host chooses all of it.
struct vPrimitiveKey {
  using Primitive = std::array<uint64_t, 3>;

  uint64_t assemblyId = 0;
  /// Selects the primitive inside its assembly.
  Primitive primitive{};

  bool operator==(const vPrimitiveKey&) const = default;
};

/// The primitives whose keys share an assembly id. The vPrimitiveTable makes it, and it lives while the host or a
/// geometry holds a std::shared_ptr to it; then it leaves the table and destroys its primitives.
///
/// A copy names the same primitives but owns nothing. Assigning to an assembly of the table changes nothing.
/// Its destruction must not overlap any other use of the table.
class VRENDER_API vPrimitiveAssembly {
 public:
  explicit vPrimitiveAssembly(uint64_t id);
  vPrimitiveAssembly(const vPrimitiveAssembly& other);
  vPrimitiveAssembly& operator=(const vPrimitiveAssembly& other);
  ~vPrimitiveAssembly();

  uint64_t GetId() const { return m_id; }

 private:
  friend class vPrimitiveTable;
  struct Map;

  vPrimitive* _Find(const vPrimitiveKey::Primitive& key) const;
  void _Add(const vPrimitiveKey::Primitive& key, vPrimitive* primitive);
  void _ForEachPrimitive(const std::function<void(vPrimitive*)>& visit) const;

  // Most assemblies have one primitive, which needs no map.
  vPrimitiveKey::Primitive m_firstKey{};
  vPrimitive* m_first = nullptr;
  std::unique_ptr<Map> m_others;
  uint64_t m_id;
  bool m_registered = false;
};
