/*
 * Keeps unscaled boxes on the CPU and sends scaled copies to the GPU. Set and SetScale only note
 * what is out of date; Upload then writes it.
 */
#include "frame/occlusion/BoxTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vOcclusionSystem {
namespace {

static_assert(sizeof(vAABB) == 32, "shaders read a box as two texels");

/// A NaN passes, and the shader takes such a box as visible.
bool IsBounded(const vAABB& box) {
  // Twice a half size within this limit is still finite.
  constexpr float kLimit = std::numeric_limits<float>::max() / 2;
  const ZUN::vVec4f& size = box.halfSize;
  return !(std::abs(size.x) > kLimit || std::abs(size.y) > kLimit || std::abs(size.z) > kLimit);
}

}  // namespace

void BoxTable::Set(uint32_t index, const vAABB& box) {
  // Cleared first, so that each early return leaves the position without a box.
  m_valid.Reset(index);
  m_dirty.Reset(index);
  if (index > kMaxIndex || !IsBounded(box)) return;
  if (index >= m_boxes.Count() && !(m_boxes.EnsureCapacity(index + 1) && m_boxes.Resize(index + 1))) return;

  m_boxes[index] = box;
  // A box that cannot be marked for upload must not count as valid.
  if (m_dirty.Set(index)) m_valid.Set(index);
  m_firstDirty = std::min(m_firstDirty, index);
}

void BoxTable::SetScale(BoxScale scale) { m_isAllDirty |= std::exchange(m_scale, scale) != scale; }

void BoxTable::Upload(vxResourceBatch* batch) {
  VRENDER_PROFILE_SCOPE("Update AABB");
  // A replaced buffer has lost its contents, so everything is sent again.
  m_isAllDirty |= m_buffer.Reserve(batch, m_boxes.Count() * sizeof(vAABB));
  if (std::exchange(m_isAllDirty, false)) {
    _UploadRun(batch, 0, m_boxes.Count());
  } else {
    const uint32_t end = m_dirty.GetEnd();
    // With bits 3, 4 and 7 dirty, this sends 3 to 4, then 7; a clear position gives an empty run.
    for (uint32_t index = m_firstDirty; index < end; ++index) {
      const uint32_t first = index;
      while (m_dirty.Test(index)) ++index;
      _UploadRun(batch, first, index);
    }
  }
  m_dirty.ResetAll();
  m_firstDirty = UINT32_MAX;
}

void BoxTable::_UploadRun(vxResourceBatch* batch, uint32_t first, uint32_t end) const {
  if (first == end) return;
  // Scales a copy, so that successive scales do not multiply.
  std::vector<vAABB> scaled(m_boxes.begin() + first, m_boxes.begin() + end);
  for (vAABB& box : scaled) box.halfSize = box.halfSize * m_scale;
  m_buffer.Write(batch, scaled.data(), first * sizeof(vAABB), (end - first) * sizeof(vAABB));
}

}  // namespace vOcclusionSystem
