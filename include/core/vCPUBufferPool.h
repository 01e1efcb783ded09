#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/vAllocator.h"

/// Recycles blocks of memory whose sizes recur, such as the staging data of every frame. A block returns to the pool
/// when its last owner lets go, and keeps the pool alive until then.
///
/// There is no lock: allocating, ageing and letting go of a block must not happen at the same time.
class VRENDER_API vCPUBufferPool : public std::enable_shared_from_this<vCPUBufferPool> {
 public:
  /// The ageing steps that a free block survives.
  static constexpr uint32_t kLifetime = 5;
  static constexpr size_t kAlignment = 64;

  static std::shared_ptr<vCPUBufferPool> Create();
  virtual ~vCPUBufferPool();
  vCPUBufferPool(const vCPUBufferPool&) = delete;
  vCPUBufferPool& operator=(const vCPUBufferPool&) = delete;

  /// A free block of exactly this size, or a new one. Null for 4 GiB or more, and when memory is exhausted.
  std::shared_ptr<void> AllocateBuffer(uint64_t size);
  /// One ageing step, usually once a frame: frees the blocks that have lain unused for too long.
  void DecreaseLifetime();
  /// The blocks that the pool owns, free or not.
  size_t GetBufferCount() const { return m_entries.size(); }

 protected:
  vCPUBufferPool() = default;

  /// May destroy the pool.
  void ReleaseBuffer(void* data);

 private:
  struct BufferEntry {
    std::shared_ptr<vCPUBufferPool> owner;  // set while the block is out
    void* data = nullptr;
    uint64_t size = 0;
    uint32_t lifetime = 0;
  };

  BufferEntry* _FindOrAddFreeEntry(uint64_t size);

  std::vector<BufferEntry> m_entries;
  ZUN::vMallocAllocator m_allocator;
};
