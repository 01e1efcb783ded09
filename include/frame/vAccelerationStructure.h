#pragma once

#include <iosfwd>
#include <memory>

#include "frame/vBVH.h"
#include "kernel/vExport.h"

class vShaderBindingTable;

/// A `vBVH` with the shader binding table that its ray-tracing passes use. Owned by a pass resource of type "AS".
/// Frame thread only.
class VRENDER_API vAccelerationStructure : public vBVH {
 public:
  vAccelerationStructure();
  ~vAccelerationStructure();

  vShaderBindingTable* GetSBT() const { return m_bindingTable.get(); }

 private:
  std::unique_ptr<vShaderBindingTable> m_bindingTable;
};

/// A Graphviz graph of the binding table and of the plain instances. Observed instances are not listed.
VRENDER_API std::ostream& operator<<(std::ostream& stream, const vAccelerationStructure& structure);
