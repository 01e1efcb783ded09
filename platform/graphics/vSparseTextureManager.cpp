/*
 * Creates and deletes sparse textures through the graphics core while keeping a list of their
 * handles, and lends out a fixed set of read-back slots. A request points into its slot's buffer
 * until it is given back, when that buffer becomes its device's feedback. One mutex guards the
 * list, the slots and the feedback.
 */
#include "graphics/vSparseTextureManager.h"

#include <algorithm>

#include "graphics/vGraphicsCore.h"

void vSparseTextureManager::CreateTexture(const vTexture::ResourceDesc& desc, handletd<vTexture>* out) {
  vTexture::ResourceDesc sparse = desc;
  sparse.sparse = true;
  vGraphicsCore::CreateTexture(nullptr, sparse, out);
  if (!out || !*out) return;
  const std::lock_guard lock(m_mutex);
  m_textures.push_back(*out);
}

void vSparseTextureManager::DeleteTexture(handletd<vTexture> texture) {
  // Erasing from the list decides who deletes: a handle that is not listed, or was already
  // deleted, goes no further. The lock is released first, so that it is not held during the
  // graphics core's call.
  std::unique_lock lock(m_mutex);
  const bool known = std::erase(m_textures, texture) != 0;
  lock.unlock();
  if (known) vGraphicsCore::DeleteTexture(nullptr, texture);
}

bool vSparseTextureManager::DoesAnyTextureAllocated() const {
  const std::lock_guard lock(m_mutex);
  return !m_textures.empty();
}

vSparsePrepassRequest* vSparseTextureManager::GetReadBackRequest(const uint32_t& channel, uint32_t deviceIndex,
                                                                 uint64_t sizeInUnits) {
  // Keeps the size in bytes within 32 bits: 268435455 units of 16 bytes at most.
  constexpr uint64_t kMaxUnits = UINT32_MAX / vSparsePrepassRequest::kUnitSize;
  const std::lock_guard lock(m_mutex);
  const auto slot = std::ranges::find(m_slots, false, &Slot::busy);
  if (slot == m_slots.end() || deviceIndex >= kMaxDevices || sizeInUnits > kMaxUnits) return nullptr;

  slot->busy = true;
  // Clears what an earlier swap left in the buffer.
  slot->data.assign(sizeInUnits, FeedbackUnit{});
  slot->request = {channel, deviceIndex, slot->data.data(), static_cast<uint32_t>(sizeInUnits)};
  return &slot->request;
}

void vSparseTextureManager::DisposeReadBackRequest(vSparsePrepassRequest* request) {
  const std::lock_guard lock(m_mutex);
  for (Slot& slot : m_slots) {
    if (&slot.request != request || !slot.busy) continue;
    // The device's former buffer moves into the slot, so its memory can serve a later request.
    m_feedback[request->deviceIndex].swap(slot.data);
    slot.busy = false;
  }
}

std::vector<vSparseTextureManager::FeedbackUnit> vSparseTextureManager::GetFeedback(uint32_t deviceIndex) const {
  const std::lock_guard lock(m_mutex);
  return deviceIndex < kMaxDevices ? m_feedback[deviceIndex] : std::vector<FeedbackUnit>();
}
