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
  if (!address && _AddPage()) address = _TakeBestFit(m_freeRanges, size);
  if (address) _Enter(*address, {size, chunk});
  return address;
}

void vBestFitAllocator::Free(Address address) {
  if (address.page >= m_pages.size()) return;
  Page& page = m_pages[address.page];
  const auto freed = page.allocations.find(address.offset);
  if (freed == page.allocations.end()) return;

  const uint64_t freedEnd = address.offset + freed->second.size;
  page.usedBytes -= freed->second.size;
  const auto next = page.allocations.erase(freed);

  uint64_t gapBegin = 0;
  if (next != page.allocations.begin()) gapBegin = std::prev(next)->first + std::prev(next)->second.size;
  const uint64_t gapEnd = next == page.allocations.end() ? m_pageSize : next->first;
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
  std::ranges::stable_sort(pages, {}, [this](uint64_t page) { return m_pages[page].usedBytes; });

  m_provider.BeginMoves();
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
  return static_cast<float>(freeBytes - m_freeRanges.rbegin()->size) / static_cast<float>(freeBytes);
}

void vBestFitAllocator::Stream(std::ostream& out) const {
  const auto pageCount = std::ranges::count_if(m_pages, [](const Page& page) { return page.usedBytes != 0; });
  out << pageCount << " pages of " << m_pageSize << " bytes, " << m_freeRanges.size() << " free ranges\n";
  for (uint64_t index = 0; index < m_pages.size(); ++index) {
    const Page& page = m_pages[index];
    if (page.usedBytes == 0) continue;
    out << "  page " << index << ": " << page.allocations.size() << " allocations, " << page.usedBytes << " bytes\n";
  }
}

std::optional<vBestFitAllocator::Address> vBestFitAllocator::_TakeBestFit(FreeRanges& ranges, uint64_t size) {
  const auto best = ranges.lower_bound({.size = size});
  if (best == ranges.end()) return std::nullopt;

  // The rest of the range keeps the node, so that filling a page allocates nothing here.
  auto node = ranges.extract(best);
  const Address address{node.value().offset, node.value().page};
  if (node.value().size > size) {
    node.value().size -= size;
    node.value().offset += size;
    ranges.insert(std::move(node));
  }
  return address;
}

bool vBestFitAllocator::_AddPage() {
  const uint64_t page = std::ranges::find(m_pages, 0u, &Page::usedBytes) - m_pages.begin();
  if (!m_provider.CreatePage(page, m_pageSize)) return false;

  if (page == m_pages.size()) m_pages.emplace_back();
  m_freeRanges.insert({m_pageSize, page, 0});
  return true;
}

void vBestFitAllocator::_Enter(Address address, Allocation allocation) {
  Page& page = m_pages[address.page];
  // Most often past the last one, as when a page fills up: the hint then spares the search, and is ignored otherwise.
  page.allocations.emplace_hint(page.allocations.end(), address.offset, allocation);
  page.usedBytes += allocation.size;
}

// Slides each run of adjacent allocations down, which leaves one free range at the end of the page.
void vBestFitAllocator::_CompactPage(uint64_t page) {
  const Page scattered = std::exchange(m_pages[page], {});
  std::vector<void*> run;

  auto allocation = scattered.allocations.begin();
  while (allocation != scattered.allocations.end()) {
    const Address source{allocation->first, page};
    const Address destination{m_pages[page].usedBytes, page};
    uint64_t size = 0;
    run.clear();
    for (; allocation != scattered.allocations.end() && allocation->first == source.offset + size; ++allocation) {
      _Enter({destination.offset + size, page}, allocation->second);
      run.push_back(allocation->second.chunk);
      size += allocation->second.size;
    }
    if (source != destination) m_provider.MoveRange(source, destination, size, run);
  }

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
  for (const auto& [offset, allocation] : m_pages[page].allocations) moves.push_back({{offset, page}, allocation});
  std::ranges::stable_sort(moves, std::greater{}, [](const Move& move) { return move.allocation.size; });

  FreeRanges remaining = m_freeRanges;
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

}  // namespace ZUN
