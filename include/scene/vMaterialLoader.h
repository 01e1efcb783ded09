#pragma once

#include <cstdint>

#include "core/vResourceLoader.h"
#include "kernel/vExport.h"

class vMaterial;
namespace ZUN {
class vJSONParser;
}

/// Loads resources of type "Material" from the JSON files that docs/materials.md describes. The host registers it.
///
/// A file that cannot be parsed, or whose effect cannot be had, gives no material. A fault in a list of parameters is
/// logged and leaves the material with what was applied before it.
class VRENDER_API vMaterialLoader : public vResourceLoader {
 public:
  vResource* Load(const char* path) const override;
  /// Releases nothing, and refuses null.
  vStatus Unload(vResource* resource) const override;

 protected:
  /// These read their list from the JSON object at that index. They fail when the list stops them before its end.
  vStatus _ReadUserParameters(const ZUN::vJSONParser& parser, uint32_t object, vMaterial* material) const;
  vStatus _ReadInputParameters(const ZUN::vJSONParser& parser, uint32_t object, vMaterial* material) const;
};
