#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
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
#include "kernel/vPageMapping.h"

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

/// A chunk of new memory, as large and as aligned as a huge page and advised to be one; null when there is no memory.
std::byte* NewChunk() {
  auto* chunk = static_cast<std::byte*>(DefaultAllocator()->Allocate(kChunkSize, kChunkSize));
  // A refusal leaves the chunk in small pages.
  if (chunk) madvise(chunk, kChunkSize, MADV_HUGEPAGE);
  return chunk;
}

/// Makes a storage's next chunk on a thread of its own while the current one fills. Its allocation and its advice
/// take the lock of the process's memory map for writing, which waits for the mapping of every page that other threads
/// are bringing in meanwhile, and its first touch is most of what a part costs: the storage's own thread pays neither.
/// The thread starts with the first chunk asked for, and the chunk is then its owner's. Any thread.
class ChunkAhead {
 public:
  ChunkAhead() = default;
  ChunkAhead(const ChunkAhead&) = delete;
  ChunkAhead& operator=(const ChunkAhead&) = delete;
  ~ChunkAhead() {
    {
      const std::scoped_lock lock(m_mutex);
      m_isStopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
    DefaultAllocator()->Free(m_chunk);
  }

  /// Has the next chunk made; with no thread, at once.
  void Ask() {
    std::unique_lock lock(m_mutex);
    if (m_state != State::Idle) return;
    try {
      if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    } catch (const std::exception&) {
      m_chunk = MakeMapped();
      m_state = State::Made;
      return;
    }
    m_state = State::Asked;
    lock.unlock();
    m_wake.notify_one();
  }

  /// The chunk asked for, once made; null when none was asked for or there was no memory for it.
  std::byte* Take() {
    std::unique_lock lock(m_mutex);
    if (m_state == State::Idle) return nullptr;
    m_made.wait(lock, [this] { return m_state == State::Made; });
    m_state = State::Idle;
    return std::exchange(m_chunk, nullptr);
  }

 private:
  enum class State : uint8_t { Idle, Asked, Made };

  static std::byte* MakeMapped() {
    std::byte* chunk = NewChunk();
    if (chunk) MapPagesForWriting(chunk, kChunkSize);
    return chunk;
  }

  void Run() {
    std::unique_lock lock(m_mutex);
    while (true) {
      m_wake.wait(lock, [this] { return m_isStopping || m_state == State::Asked; });
      if (m_isStopping) return;
      lock.unlock();
      std::byte* chunk = MakeMapped();
      lock.lock();
      m_chunk = chunk;
      m_state = State::Made;
      m_made.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_made;
  State m_state = State::Idle;
  bool m_isStopping = false;
  std::byte* m_chunk = nullptr;
  std::thread m_thread;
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
    std::byte* chunk = m_ahead.Take();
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
    // A host that has filled a chunk is building a scene: the next is made while this one fills.
    if (m_chunks.Count() > 1) m_ahead.Ask();
    return true;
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
  ChunkAhead m_ahead;  // the next chunk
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
