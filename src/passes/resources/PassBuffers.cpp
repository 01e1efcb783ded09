/*
 * Sizes, creates and drops the buffers behind buffer resources. For an unordered buffer,
 * ComputeSize works out a byte count and drops a buffer that no longer fits; Prepare then creates
 * one when none is held, so ComputeSize has to run first. A texture buffer takes its size straight
 * from its description and needs only Prepare. A size of 0 passes through these steps as "no
 * buffer".
 */
#include "passes/resources/PassBuffers.h"

#include "graphics/vGraphicsCore.h"
#include "kernel/vLog.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/ResourceSizes.h"
#include "passes/vPassResourceManager.h"

namespace {

using EType = vPassSystemResourceDesc::EType;
using UnorderedBuffer = vPassSystemResourceDesc::UnorderedBuffer;

constexpr char kComputeSize[] = "vPassRuntimeResourceUnorderedBuffer::ComputeSize";

const UnorderedBuffer* FindUnorderedBuffer(uint32_t id, const char* caller) {
  const vPassSystemResourceDesc* desc = vPassResourceManager::GetDesc(id);
  if (!desc) return nullptr;
  if (desc->type == EType::UnorderedBuffer) return &desc->unorderedBuffer;
  ZUN::LogDefault(ZUN::kLogWarning, "%s : Type mismatch", caller);
  return nullptr;
}

/// Rounds to nearest, so the tiles may fall short of the pixels; shaders' accesses past the end are harmless.
int CountTiles(int pixels, uint32_t tileSize) {
  // A height of 1080 in tiles of 16 is 67.5 and becomes 68 tiles; 1030 is about 64.4, becomes 64
  // and leaves 6 pixels uncovered.
  return ToExtent(static_cast<float>(pixels) / static_cast<float>(tileSize) + 0.5f);
}

/// False for an empty tile, and for a size that does not fit 32 bits.
bool ComputeTiledSize(const UnorderedBuffer& desc, ZUN::vTVec2<int> pixels, ZUN::vTVec2<int>& tiles, uint32_t& size) {
  if (desc.tileWidth == 0 || desc.tileHeight == 0) return false;
  tiles = {CountTiles(pixels.x, desc.tileWidth), CountTiles(pixels.y, desc.tileHeight)};
  // Multiplied as doubles because the product can pass 32 bits before it is tested. 120 by 68
  // tiles of 16 by 16 with a stride of 4 give 8355840 bytes.
  const double bytes =
      static_cast<double>(tiles.x) * tiles.y * desc.tileWidth * desc.tileHeight * desc.structureByteStride;
  if (bytes > UINT32_MAX) return false;
  size = static_cast<uint32_t>(bytes);
  return true;
}

}  // namespace

void PassBuffer::Invalidate() {
  // The member is emptied as the handle is passed on, so a second call, such as the destructor's,
  // finds nothing to delete.
  if (m_buffer) vGraphicsCore::DeleteBuffer(nullptr, std::exchange(m_buffer, {}));
}

void PassBuffer::_CreateBuffer(vBuffer::Desc desc) {
  desc.access = vBuffer::Access::ShaderReadWrite;
  if (desc.size != 0) vGraphicsCore::CreateBuffer(nullptr, desc, &m_buffer);
}

void vPassRuntimeResourceUnorderedBuffer::ComputeSize(const BaseSizes& baseSizes) {
  const UnorderedBuffer* desc = FindUnorderedBuffer(GetName(), kComputeSize);
  if (!desc) return;
  ZUN::vTVec2<int> tiles(1, 1);
  uint32_t size = desc->fixedSize;
  // A fixed size skips the tiles and keeps 1 by 1, so a new render buffer size leaves such a
  // buffer alone. On failure `size` stays 0 and Prepare makes nothing.
  if (size == 0 && !ComputeTiledSize(*desc, SelectBaseSize(baseSizes, desc->swapchainId, GetName()), tiles, size)) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : the tiles of resource %s are empty or too large", kComputeSize,
                    RecallResourceName(GetName()).c_str());
  }
  if (tiles == m_tiles && size == m_size) return;
  // Has to precede the assignments, as it zeroes both members.
  Invalidate();
  m_tiles = tiles;
  m_size = size;
}

void vPassRuntimeResourceUnorderedBuffer::Prepare(const vPassResources*, vPassSystemRuntime*) {
  if (GetBuffer()) return;
  if (const UnorderedBuffer* desc = FindUnorderedBuffer(GetName(), "vPassRuntimeResourceUnorderedBuffer::Prepare")) {
    _CreateBuffer(
        {.size = m_size, .type = vBuffer::Type::Structured, .stride = desc->structureByteStride, .structured = true});
  }
}

void vPassRuntimeResourceUnorderedBuffer::Invalidate() {
  PassBuffer::Invalidate();
  m_tiles = {};
  m_size = 0;
}

void vPassRuntimeResourceTextureBuffer::Prepare(const vPassResources*, vPassSystemRuntime*) {
  if (GetBuffer()) return;
  if (const vPassSystemResourceDesc* desc = vPassResourceManager::GetDesc(GetName(), EType::TextureBuffer))
    _CreateBuffer({.size = desc->textureBuffer.size, .type = vBuffer::Type::TextureBuffer});
}
