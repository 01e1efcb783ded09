#pragma once

#include <cstdint>

#include "graphics/vHandles.h"
#include "graphics/vTextureFormat.h"
#include "kernel/vExport.h"

/// A texture that the engine shares with another user, such as the host's own compositor.
struct vInteropTexture {
  struct Desc {
    uint32_t width = 0;
    uint32_t height = 0;
    vTextureFormat::Type format = vTextureFormat::Undefined;
    bool foreign = false;  ///< The memory would be the other user's. Such a texture cannot be created.
  };
};

/// Makes interop textures, and lets their two users take turns. Any thread.
class VRENDER_API vInteropDevice {
 public:
  enum class Access : uint32_t { Read = 0, Write = 1 };

  /// Gives null on failure.
  static void CreateInteropTexture(const vInteropTexture::Desc& desc, handlep<vInteropTexture>* out);
  /// Also deletes its back-end texture. Null and deleted handles are ignored.
  static void DeleteInteropTexture(handlep<vInteropTexture> texture);
  static handletd<vTexture> GetRstTexture(handlep<vInteropTexture> texture);

  /// Waits until nobody writes the texture and, to write, until nobody reads it.
  static void Lock(handlep<vInteropTexture> texture, Access access);
  static void Unlock(handlep<vInteropTexture> texture, Access access);
};
