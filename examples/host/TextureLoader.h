#pragma once

#include "core/vResourceLoader.h"

namespace example {

/// Loads DDS and PNG files, which it tells apart by their contents, as vTextureResource. It serves the types "Texture"
/// and "TexturePOT" alike, since Vulkan samples textures of any size.
class TextureLoader : public vResourceLoader {
 public:
  /// Logs why, if it gives null.
  vResource* Load(const char* path) const override;
  vStatus Unload(vResource* resource) const override { return ToStatus(resource != nullptr); }
};

}  // namespace example
