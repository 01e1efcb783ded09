#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "kernel/vExport.h"

namespace ZUN {

/// Keeps the books for ranges inside equally sized pages of some memory that it never touches, such as GPU buffers.
/// A request gets the smallest free range that holds it, and neighbouring free ranges merge. Sizes are not rounded, so
/// offsets are multiples of whatever divides all the sizes asked for.
///
/// Not thread-safe.
class VRENDER_API vBestFitAllocator {
 public:
  struct Address {
    uint64_t offset = 0;
    uint64_t page = 0;

    bool operator==(const Address&) const = default;
  };

  /// Owns the memory behind the pages. It is called from inside the allocator's operations and must not call back.
  class PageProvider {
   public:
    /// False refuses the allocation that needed the page. Indices of released pages are used again.
    virtual bool CreatePage(uint64_t page, uint64_t size) = 0;
    virtual void ReleasePage(uint64_t page) = 0;

    /// Moves come between BeginMoves and EndMoves, and must take effect in their order. A move inside one page may
    /// overlap itself. Pages are released only after EndMoves.
    virtual void BeginMoves() = 0;
    virtual void MoveChunk(Address source, Address destination, uint64_t size, void* chunk) = 0;
    /// Moves allocations that lie back to back, given in that order.
    virtual void MoveRange(Address source, Address destination, uint64_t size, std::span<void* const> chunks) = 0;
    virtual void EndMoves() = 0;

   protected:
    ~PageProvider() = default;
  };

  /// The provider must outlive the allocator.
  vBestFitAllocator(PageProvider& provider, uint64_t pageSize);
  /// Releases every page, also those that still hold allocations.
  ~vBestFitAllocator();

  vBestFitAllocator(const vBestFitAllocator&) = delete;
  vBestFitAllocator& operator=(const vBestFitAllocator&) = delete;

  /// `chunk` names the allocation to the provider when it moves. Empty for a size of 0 or above the page size, or if a
  /// new page is needed and the provider has none.
  std::optional<Address> Alloc(uint64_t size, void* chunk);
  /// Releases the page if this was its last allocation. Anything but the address of a live allocation is ignored.
  void Free(Address address);

  /// Closes the gaps in every page, then empties the least used pages into the others while they fit and releases them.
  void FreeupPages();

  /// The share of the free bytes that lie outside the largest free range: 0 when they are in one piece or there are
  /// none, near 1 when they are scattered.
  float GetFragmentation() const;

  /// Writes a line for the allocator and one for each page.
  void Stream(std::ostream& out) const;

 private:
  struct Allocation {
    uint64_t size = 0;
    void* chunk = nullptr;
  };

  /// The allocations of a page by offset, in sorted runs of bounded length: an entry or a removal moves few others,
  /// and there is no node to allocate for each one.
  class AllocationList {
   public:
    struct Entry {
      uint64_t offset = 0;
      Allocation allocation;
    };
    /// What a removal leaves: the allocation, and the gap that it opens between its neighbours.
    struct Removal {
      Allocation allocation;
      uint64_t gapBegin = 0;
      uint64_t gapEnd = 0;
    };

    size_t Count() const { return m_count; }
    void Insert(uint64_t offset, Allocation allocation);
    /// Empty if no allocation starts at `offset`. A gap without a neighbour reaches 0 or `pageSize`.
    std::optional<Removal> Remove(uint64_t offset, uint64_t pageSize);

    /// In order of offset.
    template <class Visit>
    void ForEach(Visit visit) const {
      for (const Run& run : m_runs) {
        for (const Entry& entry : run) visit(entry);
      }
    }

   private:
    static constexpr size_t kRunLength = 512;
    using Run = std::vector<Entry>;

    /// The run whose range holds `offset`: the last that starts at or before it, or the first.
    size_t _FindRun(uint64_t offset) const;
    /// An empty run with room for a full one, since pages mostly fill in order: it is never copied as it grows.
    Run& _NewRun(std::vector<Run>::iterator position);

    std::vector<Run> m_runs;  // none empty
    size_t m_count = 0;
  };

  /// The free ranges of a page are the gaps between its allocations. A page without allocations does not exist.
  struct Page {
    AllocationList allocations;
    uint64_t usedBytes = 0;
  };

  struct FreeRange {
    uint64_t size = 0;
    uint64_t page = 0;
    uint64_t offset = 0;

    auto operator<=>(const FreeRange&) const = default;
  };
  using FreeRanges = std::set<FreeRange>;

  static std::optional<Address> _TakeBestFit(FreeRanges& ranges, uint64_t size);

  bool _AddPage();
  void _Enter(Address address, Allocation allocation);
  void _CompactPage(uint64_t page);
  bool _TryToEmptyPage(uint64_t page);

  PageProvider& m_provider;
  uint64_t m_pageSize;
  std::vector<Page> m_pages;
  FreeRanges m_freeRanges;  // smallest first
};

}  // namespace ZUN
