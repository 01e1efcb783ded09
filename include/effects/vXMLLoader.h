#pragma once

#include "core/vResourceLoader.h"
#include "effects/vQOVALoader.h"
#include "kernel/vExport.h"

/// Base of the loaders that read their files through `vQOVALoader`. They load nothing while it does not exist.
class VRENDER_API vXMLLoader : public vResourceLoader {
 protected:
  /// The instance must exist.
  static vQOVALoader& GetLoader() { return *vQOVALoader::GetInstance(); }

  /// A new `vEffect` from a file of that format, or null.
  static vResource* LoadEffect(const char* path, vQOVALoader::EFormat format);
};
