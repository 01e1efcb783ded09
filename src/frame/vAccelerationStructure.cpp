/*
 * Writes the binding table and the built instances as one Graphviz digraph, with all instances in
 * a single record node.
 */
#include "frame/vAccelerationStructure.h"

#include <ostream>
#include <utility>

#include "vShaderBindingTable.h"

vAccelerationStructure::vAccelerationStructure() : m_bindingTable(std::make_unique<vShaderBindingTable>()) {}

vAccelerationStructure::~vAccelerationStructure() = default;

std::ostream& operator<<(std::ostream& stream, const vAccelerationStructure& structure) {
  stream << "digraph G{\n" << *structure.GetSBT() << "\nstructTLAS[label = \"";
  for (const char* separator = ""; const vBVH::TLASDesc& desc : structure.GetBuiltDescs()) {
    // The exchange yields an empty separator once, then bars: "{ 12 | 0} | { 13 | 1}".
    stream << std::exchange(separator, " | ") << "{ " << desc.blas.value << " | " << desc.hitGroup << "}";
  }
  return stream << "\"];\n}\n";
}
