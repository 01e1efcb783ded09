#pragma once

#include <span>
#include <vector>

#include "frame/occlusion/GrowingBuffer.h"
#include "kernel/vBitSet.h"
#include "scene/vRenderMatrix.h"

namespace vOcclusionSystem {

/// A context's copy of the world matrices, on the CPU and on the GPU, and the buffers with which the compute pass
/// makes world-view matrices of them. A matrix lies in the slot that it has in the pool of persistent matrices.
class MatrixMirror {
 public:
  using Handle = vRenderMatrix::Handle;

  /// All ones for a handle without an index.
  static uint32_t GetSlot(Handle handle) { return vRenderMatrix::GetIndex(handle) - 1; }

  /// Copies the matrices that are marked dirty or new here, and resets their bits.
  void Fetch(std::span<const Handle> matrices, ZUN::vBitSet& dirty);
  /// Whether the handle's slot holds its matrix.
  bool Has(Handle handle) const { return _HasSlot(handle) && m_owners[GetSlot(handle)] == handle; }

  /// Sends what has changed since the last time, and the slots that the compute pass is to cover.
  void Upload(vxResourceBatch* batch, const ZUN::vBitSet& usedSlots);
  /// The highest used slot of the last upload plus one.
  uint32_t GetWorldViewCount() const { return m_worldViewCount; }

  handletd<vBuffer> GetWorldBuffer() const { return m_world.Get(); }
  handletd<vBuffer> GetUsedSlotsBuffer() const { return m_worldVisibility.Get(); }
  handletd<vBuffer> GetWorldViewBuffer() const { return m_worldView.Get(); }

 private:
  bool _HasSlot(Handle handle) const { return !vRenderMatrix::IsVolatile(handle) && GetSlot(handle) < m_owners.size(); }

  std::vector<ZUN::vMatrix44d> m_matrices;
  std::vector<Handle> m_owners;  // whose matrix each slot holds; 0 until it is filled
  uint32_t m_changedEnd = 0;     // the highest slot that the GPU has yet to get, plus one
  uint32_t m_worldViewCount = 0;

  GrowingBuffer m_world;
  GrowingBuffer m_worldVisibility;
  GrowingBuffer m_worldView{GrowingBuffer::Kind::Texels};
};

}  // namespace vOcclusionSystem
