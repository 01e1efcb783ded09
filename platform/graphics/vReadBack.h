#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

#include "graphics/vHandles.h"
#include "graphics/vTextureFormat.h"

/// What `vGraphicsCore::ReadBack` copies to the host, and where to.
namespace Experimental::vReadBack {

struct BufferDesc {
  handletd<vBuffer> buffer{};
  uint32_t offset = 0;
  uint32_t size = 0;
};

/// Rows arrive tightly packed, top row first. A depth-stencil texture gives its depth.
struct TextureDesc {
  handletd<vTexture> texture{};
  uint32_t mipLevel = 0;
  vTextureClientDataType type = vTextureClientDataType::Unknown;
  uint32_t size = 0;  ///< No more bytes than this are written.
  uint32_t slice = 0;
};

struct CallbackDesc {
  /// Called exactly once, in the order of the keys, during a later `Commit` or at shutdown; also when nothing could be
  /// read.
  std::function<void()> callback;
  /// Raw memory must stay valid until then; shared memory is held until then.
  std::variant<void*, std::shared_ptr<void>> destination;
};

}  // namespace Experimental::vReadBack
