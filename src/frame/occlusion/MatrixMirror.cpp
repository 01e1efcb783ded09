/*
 * Keeps world matrices in pool-slot order and carries them to the GPU in two steps. Fetch copies
 * changed matrices to the CPU side and raises m_changedEnd; Upload consumes that mark and sizes
 * the three buffers of the compute pass.
 */
#include "frame/occlusion/MatrixMirror.h"

#include <algorithm>
#include <utility>

namespace vOcclusionSystem {

void MatrixMirror::Fetch(std::span<const Handle> matrices, ZUN::vBitSet& dirty) {
  VRENDER_PROFILE_SCOPE("Query Matrix");
  m_matrices.resize(vRenderMatrix::GetMatrixNumber() + 1);
  m_owners.resize(m_matrices.size());

  for (uint32_t position = 0; position < matrices.size(); ++position) {
    const Handle handle = matrices[position];
    if (!_HasSlot(handle)) continue;
    const uint32_t slot = GetSlot(handle);
    Handle& owner = m_owners[slot];
    // A stale handle reads as the identity, which must not displace the live matrix that has taken over its slot.
    if (owner == handle ? !dirty.Test(position) : vRenderMatrix::GetUID(owner) != 0) continue;

    // Only a copied matrix loses its mark; a position skipped above keeps whatever bit it has for
    // a later Fetch.
    dirty.Reset(position);
    owner = handle;
    m_matrices[slot] = vRenderMatrix::Get(handle);
    m_changedEnd = std::max(m_changedEnd, slot + 1);
  }
}

void MatrixMirror::Upload(vxResourceBatch* batch, const ZUN::vBitSet& usedSlots) {
  VRENDER_PROFILE_SCOPE("vOcclusion::Update World View Matrix");
  m_worldViewCount = usedSlots.GetEnd();
  const uint32_t changedEnd = std::exchange(m_changedEnd, 0);
  const uint32_t count = std::max(m_worldViewCount, changedEnd);

  m_worldView.Reserve(batch, count * sizeof(ZUN::vMatrix44f));
  const uint32_t worldSize = count * sizeof(ZUN::vMatrix44d);
  // The write starts at slot 0, and is needed even without changes when Reserve returns true. With
  // 10 used slots and a change in slot 11, count is 12.
  if (m_world.Reserve(batch, worldSize) || changedEnd != 0) m_world.Write(batch, m_matrices.data(), 0, worldSize);

  const vArray<uint32_t>& words = usedSlots.GetWords();
  m_worldVisibility.Reserve(batch, words.Count() * sizeof(uint32_t));
  m_worldVisibility.Write(batch, words.Data(), 0, words.Count() * sizeof(uint32_t));
}

}  // namespace vOcclusionSystem
