/*
 * Hands out CPU buffers and reuses free ones of exactly the same size. While a buffer is in use,
 * its entry holds a shared reference to the pool, so the pool outlives its buffers. The returned
 * pointer's deleter drops that reference, which marks the entry free. DecreaseLifetime ages the
 * free entries.
 */
#include "core/vCPUBufferPool.h"

#include <algorithm>

std::shared_ptr<vCPUBufferPool> vCPUBufferPool::Create() { return std::shared_ptr<vCPUBufferPool>(new vCPUBufferPool); }

vCPUBufferPool::~vCPUBufferPool() {
  for (const BufferEntry& entry : m_entries) m_allocator.Free(entry.data);
}

std::shared_ptr<void> vCPUBufferPool::AllocateBuffer(uint64_t size) {
  std::shared_ptr<vCPUBufferPool> self = shared_from_this();
  BufferEntry* entry = _FindOrAddFreeEntry(size);
  if (!entry) return nullptr;
  entry->owner = std::move(self);
  entry->lifetime = kLifetime;
  return {entry->data, [this](void* data) { ReleaseBuffer(data); }};
}

vCPUBufferPool::BufferEntry* vCPUBufferPool::_FindOrAddFreeEntry(uint64_t size) {
  for (BufferEntry& entry : m_entries)
    if (!entry.owner && entry.size == size) return &entry;
  // Larger sizes are refused before the allocator is asked, and the caller of AllocateBuffer gets
  // null.
  void* data = size <= UINT32_MAX ? m_allocator.Allocate(size, kAlignment) : nullptr;
  return data ? &m_entries.emplace_back(BufferEntry{.data = data, .size = size}) : nullptr;
}

void vCPUBufferPool::ReleaseBuffer(void* data) {
  const auto entry = std::ranges::find(m_entries, data, &BufferEntry::data);
  if (entry == m_entries.end()) return;
  // Moved out of the entry first, since this may be the pool's last owner.
  const std::shared_ptr<vCPUBufferPool> owner = std::move(entry->owner);
}

void vCPUBufferPool::DecreaseLifetime() {
  for (auto entry = m_entries.begin(); entry != m_entries.end();) {
    // A free entry whose lifetime is 2 falls to 1, then 0, and the third call frees it.
    if (entry->lifetime == 0) {
      m_allocator.Free(entry->data);
      entry = m_entries.erase(entry);
      continue;
    }
    if (!entry->owner) --entry->lifetime;
    ++entry;
  }
}
