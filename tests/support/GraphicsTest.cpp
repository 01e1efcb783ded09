/*
 * Starts and stops the back-end around a test and copies buffers, textures and frame buffers back
 * to the CPU. Each read is recorded under the last key of the batch and then committed, so the
 * batch's earlier work comes before it. The message count taken in SetUp is the baseline that
 * TearDown compares with.
 */
#include "support/GraphicsTest.h"

#include <cstdlib>

#include "graphics/vBackendManager.h"
#include "graphics/vTextureUtils.h"

namespace test {
namespace {

/// Still the last key after a read-back has advanced it.
constexpr ZUN::vUInt128 kAfterEverything = {UINT64_MAX - 1, UINT64_MAX};

vTextureClientDataType GetClientType(size_t texelSize) {
  using enum vTextureClientDataType;
  // Picks the type by its size for one texel, so a four-byte Pixel gives Texel32. A size that none
  // of them has gives Unknown.
  for (const auto type : {Texel8, Texel16, Texel24, Texel32, Texel64, Texel96, Texel128}) {
    if (vTextureUtils::ComputeImageSizeInBytes({1, 1, 1}, 0, type) == texelSize) return type;
  }
  return Unknown;
}

template <class Source>
void Read(const Source& source, std::span<std::byte> bytes) {
  // ReadBack advances the key it is given, so each read starts from its own copy of the constant.
  ZUN::vUInt128 key = kAfterEverything;
  vGraphicsCore::ReadBack(GraphicsTest::Batch(), key, source, {.destination = static_cast<void*>(bytes.data())});
  // Callers use the bytes as soon as this returns, so the commit cannot be left to them.
  vGraphicsCore::Commit(0, true);
}

}  // namespace

void GraphicsTest::SetUp() {
  // The last argument of 0 keeps a value that the environment already has.
  setenv("XDG_RUNTIME_DIR", "/tmp", 0);  // the software driver complains without one
  m_earlierMessages = vBackendManager::GetValidationMessageCount();
  ASSERT_TRUE(vBackendManager::Initialize({.validation = true}));
}

void GraphicsTest::TearDown() {
  // Comes before the comparison, so that messages raised by the shutdown count as well.
  vBackendManager::Terminate();
  EXPECT_EQ(vBackendManager::GetValidationMessageCount(), m_earlierMessages) << "the validation layer complained";
}

Picture GraphicsTest::Grab(handletd<vFrameBuffer> frameBuffer, vStereoType::Type eye) {
  vCapturedImage image;
  vGraphicsCore::GrabBuffer(Batch(), kAfterEverything,
                            {.framebuffer = frameBuffer, .stereoType = eye, .destination = &image});
  vGraphicsCore::Commit(0, true);
  return Picture(image);
}

void GraphicsTest::ReadBufferBytes(handletd<vBuffer> buffer, uint32_t offset, std::span<std::byte> bytes) {
  Read(Experimental::vReadBack::BufferDesc{buffer, offset, static_cast<uint32_t>(bytes.size())}, bytes);
}

void GraphicsTest::ReadTextureBytes(handletd<vTexture> texture, uint32_t mip, uint32_t slice, size_t texelSize,
                                    std::span<std::byte> bytes) {
  Read(Experimental::vReadBack::TextureDesc{texture, mip, GetClientType(texelSize), static_cast<uint32_t>(bytes.size()),
                                            slice},
       bytes);
}

}  // namespace test
