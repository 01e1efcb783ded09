/*
 * Hands out ranges of equally sized pages and keeps two records in step: for each page a sorted
 * list of its allocations, and for all pages together one set of free ranges ordered by size.
 * Alloc cuts a range from the set and enters it in the list; Free reads the surrounding gap from
 * the list and puts it into the set as one range. FreeupPages rebuilds the set while compacting,
 * then tries to empty pages into others. Between calls, a page with 0 used bytes counts as
 * released: it has no free ranges, and its index can be taken again.
 */
#include "kernel/vBestFitAllocator.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <utility>

namespace ZUN {

vBestFitAllocator::vBestFitAllocator(PageProvider& provider, uint64_t pageSize)
    : m_provider(provider), m_pageSize(pageSize) {}

vBestFitAllocator::~vBestFitAllocator() {
  for (uint64_t page = 0; page < m_pages.size(); ++page) {
    if (m_pages[page].usedBytes != 0) m_provider.ReleasePage(page);
  }
}

std::optional<vBestFitAllocator::Address> vBestFitAllocator::Alloc(uint64_t size, void* chunk) {
  if (size == 0 || size > m_pageSize) return std::nullopt;

  std::optional<Address> address = _TakeBestFit(m_freeRanges, size);
  // A new page is one free range of the full page size, so after the size check above the second
  // search succeeds and no page is left without an allocation.
  if (!address && _AddPage()) address = _TakeBestFit(m_freeRanges, size);
  if (address) _Enter(*address, {size, chunk});
  return address;
}

void vBestFitAllocator::Free(Address address) {
  if (address.page >= m_pages.size()) return;
  Page& page = m_pages[address.page];
  const std::optional<AllocationList::Removal> freed = page.allocations.Remove(address.offset, m_pageSize);
  if (!freed) return;

  const uint64_t freedEnd = address.offset + freed->allocation.size;
  page.usedBytes -= freed->allocation.size;
  const auto [gapBegin, gapEnd] = std::pair(freed->gapBegin, freed->gapEnd);
  // The keys must match the stored ranges exactly. A side without a gap gives a key of size 0,
  // which the set never holds, so erasing it does nothing. Freeing 32 to 48 between neighbours
  // that end at 16 and start at 64 erases 16 bytes at 16 and 16 bytes at 48, and then inserts 48
  // bytes at 16.
  m_freeRanges.erase({address.offset - gapBegin, address.page, gapBegin});
  m_freeRanges.erase({gapEnd - freedEnd, address.page, freedEnd});

  if (page.usedBytes == 0) {
    m_provider.ReleasePage(address.page);
  } else {
    m_freeRanges.insert({gapEnd - gapBegin, address.page, gapBegin});
  }
}

void vBestFitAllocator::FreeupPages() {
  std::vector<uint64_t> pages;
  for (uint64_t page = 0; page < m_pages.size(); ++page) {
    if (m_pages[page].usedBytes != 0) pages.push_back(page);
  }
  // The least used pages are tried first, as they have the fewest bytes to move; equal ones stay
  // in index order.
  std::ranges::stable_sort(pages, {}, [this](uint64_t page) { return m_pages[page].usedBytes; });

  m_provider.BeginMoves();
  // Compaction puts the free end of each page back into the set, so all pages are compacted before
  // the first one looks for room elsewhere.
  m_freeRanges.clear();
  for (const uint64_t page : pages) _CompactPage(page);

  std::vector<uint64_t> emptied;
  for (const uint64_t page : pages) {
    if (_TryToEmptyPage(page)) emptied.push_back(page);
  }
  m_provider.EndMoves();

  for (const uint64_t page : emptied) m_provider.ReleasePage(page);
}

float vBestFitAllocator::GetFragmentation() const {
  if (m_freeRanges.empty()) return 0.0f;
  uint64_t freeBytes = 0;
  for (const FreeRange& range : m_freeRanges) freeBytes += range.size;
  // The set is sorted by size, so its last range is the largest. Free ranges of 60, 30 and 10
  // bytes give (100 - 60) / 100 = 0.4.
  return static_cast<float>(freeBytes - m_freeRanges.rbegin()->size) / static_cast<float>(freeBytes);
}

void vBestFitAllocator::Stream(std::ostream& out) const {
  const auto pageCount = std::ranges::count_if(m_pages, [](const Page& page) { return page.usedBytes != 0; });
  out << pageCount << " pages of " << m_pageSize << " bytes, " << m_freeRanges.size() << " free ranges\n";
  for (uint64_t index = 0; index < m_pages.size(); ++index) {
    const Page& page = m_pages[index];
    if (page.usedBytes == 0) continue;
    out << "  page " << index << ": " << page.allocations.Count() << " allocations, " << page.usedBytes << " bytes\n";
  }
}

std::optional<vBestFitAllocator::Address> vBestFitAllocator::_TakeBestFit(FreeRanges& ranges, uint64_t size) {
  // Page and offset are 0 in this key, so it sorts before every range of the same size: the result
  // is the smallest range that fits, and among equals the one with the lowest page, then offset.
  const auto best = ranges.lower_bound({.size = size});
  if (best == ranges.end()) return std::nullopt;

  // The rest of the range keeps the node, so that filling a page allocates nothing here. It mostly stays where it
  // was in the order, as the ranges around it are smaller or much larger.
  const auto next = std::next(best);
  auto node = ranges.extract(best);
  const Address address{node.value().offset, node.value().page};
  if (node.value().size > size) {
    node.value().size -= size;
    node.value().offset += size;
    ranges.insert(next, std::move(node));
  }
  return address;
}

bool vBestFitAllocator::_AddPage() {
  // If no released page is found, the search ends at m_pages.size(), which is the index for a new
  // entry.
  const uint64_t page = std::ranges::find(m_pages, 0u, &Page::usedBytes) - m_pages.begin();
  if (!m_provider.CreatePage(page, m_pageSize)) return false;

  if (page == m_pages.size()) m_pages.emplace_back();
  m_freeRanges.insert({m_pageSize, page, 0});
  return true;
}

// Leaves m_freeRanges alone: the caller has to take the range out of the set.
void vBestFitAllocator::_Enter(Address address, Allocation allocation) {
  Page& page = m_pages[address.page];
  page.allocations.Insert(address.offset, allocation);
  page.usedBytes += allocation.size;
}

// Slides each run of adjacent allocations down, which leaves one free range at the end of the page.
void vBestFitAllocator::_CompactPage(uint64_t page) {
  // The allocations are entered again in order of offset into the emptied page, so its usedBytes
  // is always the end of what has been packed so far.
  const Page scattered = std::exchange(m_pages[page], {});
  std::vector<void*> run;
  Address source{0, page};
  Address destination{0, page};
  uint64_t size = 0;
  const auto moveRun = [&] {
    if (size != 0 && source != destination) m_provider.MoveRange(source, destination, size, run);
  };

  scattered.allocations.ForEach([&](const AllocationList::Entry& entry) {
    // A gap ends the run. With allocations at 0 to 16, 32 to 48 and 48 to 64, the first stays
    // where it is, and the other two move as one range of 32 bytes from 32 to 16.
    if (entry.offset != source.offset + size) {
      moveRun();
      source.offset = entry.offset;
      destination.offset = m_pages[page].usedBytes;
      size = 0;
      run.clear();
    }
    _Enter({destination.offset + size, page}, entry.allocation);
    run.push_back(entry.allocation.chunk);
    size += entry.allocation.size;
  });
  // No gap follows the last run to trigger its move.
  moveRun();

  if (scattered.usedBytes < m_pageSize) {
    m_freeRanges.insert({m_pageSize - scattered.usedBytes, page, scattered.usedBytes});
  }
}

// Moves all allocations of a compact page to other pages, or none: moving only some would free nothing.
bool vBestFitAllocator::_TryToEmptyPage(uint64_t page) {
  struct Move {
    Address source;
    Allocation allocation;
    Address destination;
  };
  std::vector<Move> moves;
  m_pages[page].allocations.ForEach([&](const AllocationList::Entry& entry) {
    moves.push_back({{entry.offset, page}, entry.allocation});
  });
  // The largest go first, while the free ranges are least cut up; smaller ones can still use what
  // remains.
  std::ranges::stable_sort(moves, std::greater{}, [](const Move& move) { return move.allocation.size; });

  // The plan is made on a copy, so giving up halfway leaves the books untouched and the provider
  // uncalled.
  FreeRanges remaining = m_freeRanges;
  // Takes out the page's own free range, or its allocations could be placed in the page being
  // emptied. Pages emptied earlier may have added to this one, but they filled its free range from
  // the front, so that range still starts at usedBytes. For a full page the key has size 0 and
  // matches nothing.
  remaining.erase({m_pageSize - m_pages[page].usedBytes, page, m_pages[page].usedBytes});
  for (Move& move : moves) {
    const std::optional<Address> destination = _TakeBestFit(remaining, move.allocation.size);
    if (!destination) return false;
    move.destination = *destination;
  }

  for (const Move& move : moves) {
    _Enter(move.destination, move.allocation);
    m_provider.MoveChunk(move.source, move.destination, move.allocation.size, move.allocation.chunk);
  }
  m_pages[page] = {};
  m_freeRanges = std::move(remaining);
  return true;
}

void vBestFitAllocator::AllocationList::Insert(uint64_t offset, Allocation allocation) {
  ++m_count;
  // Pages mostly fill in order, and then every run but the last stays full.
  if (m_runs.empty() || offset > m_runs.back().back().offset) {
    if (m_runs.empty() || m_runs.back().size() == kRunLength) _NewRun(m_runs.end());
    m_runs.back().push_back({offset, allocation});
    return;
  }
  size_t index = _FindRun(offset);
  const auto isAfter = [](uint64_t value, const Entry& entry) { return value < entry.offset; };
  // An offset past the end of a full run lies before the next run and starts one of its own.
  // Otherwise the run is split into two of 256 entries, and the new entry goes to the upper one if
  // it lies beyond the last of the lower.
  if (m_runs[index].size() == kRunLength) {
    if (offset > m_runs[index].back().offset) {
      _NewRun(m_runs.begin() + static_cast<ptrdiff_t>(index) + 1).push_back({offset, allocation});
      return;
    }
    Run& full = m_runs[index];
    Run upper(full.begin() + kRunLength / 2, full.end());
    full.resize(kRunLength / 2);
    // This may reallocate m_runs and invalidate `full`, so the run is reached by its index from
    // here on.
    m_runs.insert(m_runs.begin() + static_cast<ptrdiff_t>(index) + 1, std::move(upper));
    if (offset > m_runs[index].back().offset) ++index;
  }
  Run& run = m_runs[index];
  run.insert(std::upper_bound(run.begin(), run.end(), offset, isAfter), {offset, allocation});
}

std::optional<vBestFitAllocator::AllocationList::Removal> vBestFitAllocator::AllocationList::Remove(uint64_t offset,
                                                                                                   uint64_t pageSize) {
  if (m_runs.empty()) return std::nullopt;
  const size_t index = _FindRun(offset);
  Run& run = m_runs[index];
  const auto isBefore = [](const Entry& entry, uint64_t value) { return entry.offset < value; };
  const auto found = std::lower_bound(run.begin(), run.end(), offset, isBefore);
  if (found == run.end() || found->offset != offset) return std::nullopt;

  Removal removal{.allocation = found->allocation, .gapBegin = 0, .gapEnd = pageSize};
  // The neighbours may lie in the adjacent runs, whose first and last entries exist because no run
  // is empty.
  const Entry* previous = found != run.begin() ? &*std::prev(found) : index > 0 ? &m_runs[index - 1].back() : nullptr;
  if (previous) removal.gapBegin = previous->offset + previous->allocation.size;
  const Entry* next = std::next(found) != run.end() ? &*std::next(found)
                      : index + 1 < m_runs.size()   ? &m_runs[index + 1].front()
                                                    : nullptr;
  if (next) removal.gapEnd = next->offset;

  run.erase(found);
  --m_count;
  const auto position = m_runs.begin() + static_cast<ptrdiff_t>(index);
  // An empty run has to go, since _FindRun and the neighbour lookups read first and last entries
  // unchecked. Two runs merge only when they hold at most 256 entries together, which leaves room
  // for as many again before a split.
  if (run.empty()) {
    m_runs.erase(position);
  } else if (index + 1 < m_runs.size() && run.size() + m_runs[index + 1].size() <= kRunLength / 2) {
    // Runs that removals have thinned merge, so that their number follows that of the allocations.
    run.insert(run.end(), m_runs[index + 1].begin(), m_runs[index + 1].end());
    m_runs.erase(std::next(position));
  }
  return removal;
}

vBestFitAllocator::AllocationList::Run& vBestFitAllocator::AllocationList::_NewRun(std::vector<Run>::iterator position) {
  Run& run = *m_runs.emplace(position);
  run.reserve(kRunLength);
  return run;
}

size_t vBestFitAllocator::AllocationList::_FindRun(uint64_t offset) const {
  const auto startsAfter = [](uint64_t value, const Run& run) { return value < run.front().offset; };
  const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), offset, startsAfter);
  // An offset before the first run also gives 0: Insert then puts the entry at the front of that
  // run, and Remove finds no match there.
  return after == m_runs.begin() ? 0 : static_cast<size_t>(after - m_runs.begin()) - 1;
}

}  // namespace ZUN
