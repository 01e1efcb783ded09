#pragma once

#include <string>
#include <utility>

#include "kernel/vExport.h"

/// A graphics debugger that watches the device and shows markers.
class VRENDER_API vGraphicsDebugTools {
 public:
  /// Null unless one is attached.
  static vGraphicsDebugTools* Get();

  explicit vGraphicsDebugTools(std::string name) : m_name(std::move(name)) {}
  const std::string& GetName() const { return m_name; }

 private:
  std::string m_name;
};

namespace vDebug::__Internal {
/// Has passes record markers even when no debugger is attached.
VRENDER_API extern bool s_GPUMakerActivation;
}  // namespace vDebug::__Internal
