#pragma once

#include "frame/occlusion/GrowingBuffer.h"
#include "frame/vOcclusionSystem.h"

namespace vOcclusionSystem {

/// The boxes of a context by query position, and their scaled copy on the GPU.
class BoxTable {
 public:
  void Set(uint32_t index, const vAABB& box);
  /// False for a position that was never given a box, or last one without bounds.
  bool Has(uint32_t index) const { return m_valid.Test(index); }
  void SetScale(BoxScale scale);

  /// Sends what has changed since the last time.
  void Upload(vxResourceBatch* batch);
  handletd<vBuffer> GetBuffer() const { return m_buffer.Get(); }

 private:
  void _UploadRun(vxResourceBatch* batch, uint32_t first, uint32_t end) const;

  vArray<vAABB> m_boxes;
  ZUN::vBitSet m_valid;
  ZUN::vBitSet m_dirty;
  uint32_t m_firstDirty = UINT32_MAX;  // no dirty bit lies below it
  bool m_isAllDirty = false;
  BoxScale m_scale = 1;
  GrowingBuffer m_buffer{GrowingBuffer::Kind::Texels};
};

}  // namespace vOcclusionSystem
