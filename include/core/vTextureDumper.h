#pragma once

#include <tuple>

#include "graphics/vTexture.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

namespace vDebug {

/// Writes the top level of textures to PNG files named `<prefix><handle>.png`, for debugging.
///
/// It takes A8, R8, RGB8, RGBA8 and DXT1, and shows the four bytes of a texel of the one-channel 32-bit and depth
/// formats as RGBA. Other formats are logged and skipped. A file that cannot be written is not reported.
class VRENDER_API TextureDumper {
 public:
  /// The prefix is not copied, and must outlive the dumper.
  explicit TextureDumper(const char* prefix) : m_prefix(prefix) {}

  void operator()(const std::tuple<vTexture::ResourceDesc, vTexture::TransferDesc, handletd<vTexture>>& texture) const;

 private:
  const char* m_prefix;
};

}  // namespace vDebug
