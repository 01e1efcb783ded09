#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>  // without the address sanitizer its marks do nothing
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include "kernel/vAllocator.h"
#include "kernel/vArray.h"
#include "kernel/vImmortal.h"
#include "kernel/vPageMapper.h"

namespace ZUN {
namespace {

/// Parts are carved in steps of the granule from runs, each run holding blocks of one size, and runs are cut from
/// chunks as large and as aligned as a huge page.
constexpr size_t kGranule = 16;
constexpr size_t kLargestPart = 512;
constexpr size_t kSizeClasses = kLargestPart / kGranule;
constexpr size_t kChunkSize = size_t{2} << 20;
constexpr size_t kRunSize = size_t{16} << 10;
constexpr size_t kRunsPerChunk = kChunkSize / kRunSize;

/// The first run of every chunk: the size class of each run.
struct ChunkHeader {
  std::array<uint8_t, kRunsPerChunk> runClasses;
};
static_assert(sizeof(ChunkHeader) <= kRunSize && kSizeClasses <= UINT8_MAX);

/// Held for a few instructions, by a thread that seldom meets another: a scene's set-up takes and gives back hundreds
/// of thousands of parts, for each of which a mutex cost two calls and two locked instructions. A thread that finds it
/// taken yields until it is free.
class SpinLock {
 public:
  void lock() {
    while (m_isTaken.exchange(true, std::memory_order_acquire)) {
      while (m_isTaken.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() { m_isTaken.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_isTaken{false};
};

class vPartsStorage final : public vAllocator {
 public:
  void* Allocate(size_t size, size_t alignment) override {
    if (size == 0 || size > kLargestPart || alignment > kGranule) return DefaultAllocator()->Allocate(size, alignment);
    const size_t sizeClass = (size - 1) / kGranule;
    {
      const std::lock_guard lock(m_lock);
      if (FreeBlock* block = m_free[sizeClass]) {
        ASAN_UNPOISON_MEMORY_REGION(block, BytesOf(sizeClass));
        m_free[sizeClass] = block->next;
        return block;
      }
      if (void* block = Carve(sizeClass)) return block;
    }
    return DefaultAllocator()->Allocate(size, alignment);
  }

  void Free(void* block) override {
    if (!block) return;
    {
      const std::lock_guard lock(m_lock);
      if (std::byte* chunk = ChunkOf(block)) {
        const auto run = static_cast<size_t>(static_cast<std::byte*>(block) - chunk) / kRunSize;
        const uint8_t sizeClass = reinterpret_cast<const ChunkHeader*>(chunk)->runClasses[run];
        m_free[sizeClass] = new (block) FreeBlock{m_free[sizeClass]};
        // So that the sanitizer tells a use after the free, as it would of the default allocator's.
        ASAN_POISON_MEMORY_REGION(block, BytesOf(sizeClass));
        return;
      }
    }
    DefaultAllocator()->Free(block);
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  /// The unused end of the run that a size class carves from.
  struct Carving {
    std::byte* next = nullptr;
    std::byte* end = nullptr;
  };

  static constexpr size_t BytesOf(size_t sizeClass) { return (sizeClass + 1) * kGranule; }

  void* Carve(size_t sizeClass) {
    const size_t bytes = BytesOf(sizeClass);
    Carving& carving = m_carving[sizeClass];
    if (static_cast<size_t>(carving.end - carving.next) < bytes) {
      std::byte* run = TakeRun(sizeClass);
      if (!run) return nullptr;
      carving = {run, run + kRunSize};
      ASAN_POISON_MEMORY_REGION(run, kRunSize);  // what is not carved yet
    }
    ASAN_UNPOISON_MEMORY_REGION(carving.next, bytes);
    return std::exchange(carving.next, carving.next + bytes);
  }

  std::byte* TakeRun(size_t sizeClass) {
    if (m_nextRun == kRunsPerChunk && !AddChunk()) return nullptr;
    std::byte* chunk = m_chunks[m_lastChunk];
    reinterpret_cast<ChunkHeader*>(chunk)->runClasses[m_nextRun] = static_cast<uint8_t>(sizeClass);
    return chunk + kRunSize * m_nextRun++;
  }

  bool AddChunk() {
    std::byte* chunk = std::exchange(m_spareChunk, nullptr);
    if (!chunk) chunk = NewChunk();
    if (!chunk) return false;
    std::byte* const* place = std::ranges::upper_bound(m_chunks, chunk);
    const auto index = static_cast<size_t>(place - m_chunks.begin());
    if (!m_chunks.Insert(place, chunk)) {
      DefaultAllocator()->Free(chunk);
      return false;
    }
    m_lastChunk = index;
    new (chunk) ChunkHeader{};
    m_nextRun = 1;
    // A host that has filled a chunk is building a scene: the pages of the next are mapped on another thread while
    // this one fills, since the first touch of new memory is most of what a part costs.
    if (m_chunks.Count() > 1 && (m_spareChunk = NewChunk())) ChunkMapper().Map(m_spareChunk, kChunkSize);
    return true;
  }

  static std::byte* NewChunk() {
    auto* chunk = static_cast<std::byte*>(DefaultAllocator()->Allocate(kChunkSize, kChunkSize));
    // A refusal leaves the chunk in small pages.
    if (chunk) madvise(chunk, kChunkSize, MADV_HUGEPAGE);
    return chunk;
  }

  /// Chunks are never given back, so a chunk being mapped stays valid.
  static vPageMapper& ChunkMapper() {
    static vImmortal<vPageMapper> s_mapper;
    return *s_mapper;
  }

  std::byte* ChunkOf(const void* block) const {
    const auto* address = static_cast<const std::byte*>(block);
    const auto after = std::ranges::upper_bound(m_chunks, address, std::less<const std::byte*>{});
    if (after == m_chunks.begin()) return nullptr;
    std::byte* chunk = *(after - 1);
    return address < chunk + kChunkSize ? chunk : nullptr;
  }

  SpinLock m_lock;
  std::array<FreeBlock*, kSizeClasses> m_free{};
  std::array<Carving, kSizeClasses> m_carving{};
  vArray<std::byte*> m_chunks;  // in the order of their addresses
  size_t m_lastChunk = 0;            // the chunk that runs are cut from
  size_t m_nextRun = kRunsPerChunk;
  std::byte* m_spareChunk = nullptr;  // the next chunk, mapped ahead
};

}  // namespace

vAllocator* PartsAllocator() {
  static vImmortal<vPartsStorage> s_parts;
  return &*s_parts;
}

vAllocator* SceneDataAllocator() {
  static vImmortal<vPartsStorage> s_sceneData;
  return &*s_sceneData;
}

}  // namespace ZUN
