#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/vGraphicsCore.h"
#include "support/Picture.h"

namespace test {

/// A running back-end under the validation layer, any message of which fails the test. The read functions commit, and
/// see all that was recorded before.
class GraphicsTest : public testing::Test {
 public:
  static vxRenderBatch* Batch() { return vGraphicsCore::GetRenderBatch(vGraphicsCore::GetRenderingAPI(), 0); }

  /// The first colour attachment.
  static Picture Grab(handletd<vFrameBuffer> frameBuffer, vStereoType::Type eye = vStereoType::Mono);

  template <class T>
  static std::vector<T> ReadBuffer(handletd<vBuffer> buffer, uint32_t count, uint32_t byteOffset = 0) {
    std::vector<T> values(count);
    ReadBufferBytes(buffer, byteOffset, std::as_writable_bytes(std::span(values)));
    return values;
  }

  /// `Texel` has the size of the texture's texels.
  template <class Texel = Pixel>
  static std::vector<Texel> ReadTexture(handletd<vTexture> texture, uint32_t count, uint32_t mip = 0,
                                        uint32_t slice = 0) {
    std::vector<Texel> texels(count);
    ReadTextureBytes(texture, mip, slice, sizeof(Texel), std::as_writable_bytes(std::span(texels)));
    return texels;
  }

 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  static void ReadBufferBytes(handletd<vBuffer> buffer, uint32_t offset, std::span<std::byte> bytes);
  static void ReadTextureBytes(handletd<vTexture> texture, uint32_t mip, uint32_t slice, size_t texelSize,
                               std::span<std::byte> bytes);

  uint32_t m_earlierMessages = 0;
};

}  // namespace test
