/*
 * Carves chunks out of larger GPU buffers, with separate pages for each hint. `Alloc` goes to the
 * hint's `BufferPage`, whose best-fit allocator picks a page and offset and calls back to create,
 * release or move pages; the chunk's record keeps the resulting buffer and address. Buffers of
 * released pages go through `PageDropped`, which deletes them at once or queues them in
 * `m_buffersToFree`. Vertex declarations are cached beside this, each with its interleaved form
 * and its own range of slots.
 */
#include "core/vBufferAlloc_v2.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

#include "graphics/vGraphicsCore.h"
#include "kernel/vLog.h"

namespace {

/// Positions stay in a stream of their own, where depth-only passes read nothing else.
bool IsOwnLayout(const vVertexDeclaration& declaration) {
  // Up to one stream is kept as it is, three or more are interleaved, and only two need the test
  // below.
  if (declaration.GetStreamCount() != 2) return declaration.GetStreamCount() < 2;
  const std::span attributes = declaration.GetAttributes();
  // The count comes first: one match proves that the list is not empty, so `front()` is valid.
  return std::ranges::count(attributes, 0u, &vLayout::Attribute::stream) == 1 &&
         vVertexSemantic::IsPosition(attributes.front().semantic);
}

// Moves all attributes into stream 0, each stream's bytes following those of the one before.
// Streams of 12, 8 and 4 bytes get the bases 0, 12 and 20, so offset 4 in stream 2 becomes 24.
vVertexDeclaration* Interleave(const vVertexDeclaration& declaration) {
  std::array<uint32_t, vLayout::kMaxStreams> bases{};
  for (uint32_t stream = 1; stream < bases.size(); ++stream) {
    bases[stream] = bases[stream - 1] + declaration.GetVertexSize(stream - 1);
  }

  vLayout::Desc desc = declaration.GetDesc();
  for (vLayout::Attribute& attribute : std::span(desc.attributes).first(desc.attributeCount)) {
    attribute.offset += bases[std::exchange(attribute.stream, 0)];
  }
  return vVertexDeclaration::CreateInstance(desc);
}

}  // namespace

/// The pages of one hint: the allocator that keeps their books, and the GPU buffers behind them.
class vBufferAlloc_v2::BufferPage final : private ZUN::vBestFitAllocator::PageProvider {
 public:
  using Address = ZUN::vBestFitAllocator::Address;

  explicit BufferPage(vBufferAlloc_v2& owner) : m_owner(owner), m_allocator(*this, owner.m_pageSize) {}

  ZUN::vBestFitAllocator& GetAllocator() { return m_allocator; }

  // The record holds its own copy of the buffer's handle, so it must be placed again whenever the
  // chunk moves.
  void Place(BufferChunk& chunk, Address address) const {
    chunk.address = address;
    chunk.buffer = m_buffers[address.page];
  }

 private:
  bool CreatePage(uint64_t page, uint64_t size) override {
    // Buffer sizes have 32 bits. Refusing larger pages here also keeps the narrowed offsets and
    // sizes of chunks and moves in range.
    if (!std::in_range<uint32_t>(size)) return false;
    if (page >= m_buffers.size()) m_buffers.resize(page + 1);
    const vBuffer::Desc desc{.size = static_cast<uint32_t>(size), .type = m_owner.m_bufferType};
    vGraphicsCore::CreateBuffer(nullptr, desc, &m_buffers[page]);
    return static_cast<bool>(m_buffers[page]);
  }

  // The slot is emptied but stays, since the page number is the index into `m_buffers`.
  void ReleasePage(uint64_t page) override { m_owner.PageDropped(std::exchange(m_buffers[page], {})); }

  void BeginMoves() override { m_moves.clear(); }

  void MoveChunk(Address source, Address destination, uint64_t size, void* chunk) override {
    MoveRange(source, destination, size, {&chunk, 1});
  }

  void MoveRange(Address source, Address destination, uint64_t size, std::span<void* const> chunks) override {
    // The copy is only noted here; `EndMoves` hands the whole batch to the graphics core.
    m_moves.push_back({.source = m_buffers[source.page],
                       .sourceOffset = static_cast<uint32_t>(source.offset),
                       .destination = m_buffers[destination.page],
                       .destinationOffset = static_cast<uint32_t>(destination.offset),
                       .size = static_cast<uint32_t>(size)});
    // The chunks of a range lie back to back, in the order given: sizes 64 and 32 moved to offset
    // 256 end up at 256 and 320.
    for (void* moved : chunks) {
      auto& chunk = *static_cast<BufferChunk*>(moved);
      Place(chunk, destination);
      destination.offset += chunk.size;
    }
  }

  void EndMoves() override {
    if (!m_moves.empty()) vGraphicsCore::MoveBuffers(nullptr, m_moves);
  }

  vBufferAlloc_v2& m_owner;
  std::vector<handletd<vBuffer>> m_buffers;  // by page
  std::vector<vBuffer::Move> m_moves;
  ZUN::vBestFitAllocator m_allocator;  // last: its destructor releases pages
};

vBufferAlloc_v2::vBufferAlloc_v2(vBuffer::Type type, uint64_t pageSize, uint64_t /*reserved*/)
    : m_bufferType(type), m_pageSize(pageSize) {}

vBufferAlloc_v2::~vBufferAlloc_v2() {
  if (m_userAllocSize != 0) {
    ZUN::LogDefault(ZUN::kLogWarning, "Error : Destroying a vBufferAlloc_v2 which still holds allocations");
  }
  // Destroying the pages calls back into `PageDropped`, so it comes before the queue is worked
  // off.
  m_pages.clear();
  for (const handletd<vBuffer> buffer : m_buffersToFree) vGraphicsCore::DeleteBuffer(nullptr, buffer);
}

vBufferChunk::handle vBufferAlloc_v2::Alloc(uint16_t hint, uint64_t size, vBufferChunk::info& info) {
  const std::scoped_lock lock(m_mutex);
  info = {};
  // The hint is the index, so a first hint of 5 makes six slots, five of them null; loops over
  // `m_pages` must skip those.
  if (hint >= m_pages.size()) m_pages.resize(hint + 1);
  if (!m_pages[hint]) m_pages[hint] = std::make_unique<BufferPage>(*this);

  // The record exists before the allocation because the allocator keeps its pointer and passes it
  // back when the chunk moves.
  BufferChunk* chunk = m_chunks.Create();
  if (!chunk) return nullptr;
  const auto address = m_pages[hint]->GetAllocator().Alloc(size, chunk);
  if (!address) {
    m_chunks.Destroy(chunk);
    return nullptr;
  }

  m_pages[hint]->Place(*chunk, *address);
  chunk->size = static_cast<uint32_t>(size);  // it fits into a page
  chunk->hint = hint;
  m_userAllocSize += size;
  ChunkToInfo(*chunk, info);
  return chunk;
}

vBufferChunk::handle vBufferAlloc_v2::Alloc(uint16_t hint, uint64_t size) {
  vBufferChunk::info unused;
  return Alloc(hint, size, unused);
}

void vBufferAlloc_v2::Free(vBufferChunk::handle chunk) {
  if (!chunk) return;
  const std::scoped_lock lock(m_mutex);
  BufferChunk& record = _Record(chunk);
  m_pages[record.hint]->GetAllocator().Free(record.address);
  m_userAllocSize -= record.size;
  m_chunks.Destroy(&record);
}

// Hands the queued buffers over to the caller; clearing the queue keeps the destructor from
// deleting them a second time.
void vBufferAlloc_v2::GetBuffersToFree(std::vector<handletd<vBuffer>>& buffers) {
  buffers.insert(buffers.end(), m_buffersToFree.begin(), m_buffersToFree.end());
  m_buffersToFree.clear();
}

uint32_t vBufferAlloc_v2::Defragment() {
  const std::scoped_lock lock(m_mutex);
  BeginScheduleDeletions();
  for (const auto& pages : m_pages) {
    if (pages) pages->GetAllocator().FreeupPages();
  }
  EndScheduleDeletions();
  // The length of the whole queue, which `GetBuffersToFree` empties.
  return static_cast<uint32_t>(m_buffersToFree.size());
}

float vBufferAlloc_v2::GetFragmentation() const {
  const std::scoped_lock lock(m_mutex);
  float sum = 0.0f;
  for (const auto& pages : m_pages) {
    if (pages) sum += pages->GetAllocator().GetFragmentation();
  }
  // The mean over the hints in use, not over all slots: 0.2 and 0.4 beside a null slot give 0.3.
  // The lower bound of 1 avoids dividing by zero when there are none.
  return sum / static_cast<float>(std::max<size_t>(_CountUsedHints(), 1));
}

vVertexDeclaration* vBufferAlloc_v2::GetInterleavedDeclaration(vVertexDeclaration* declaration, Slot& slot) {
  const std::scoped_lock lock(m_mutex);
  slot = {};
  if (!declaration) return nullptr;

  auto entry = m_layouts.find(declaration);
  if (entry == m_layouts.end()) {
    vVertexDeclaration* interleaved = IsOwnLayout(*declaration) ? declaration : Interleave(*declaration);
    // A failure is not cached and takes no slots, so the next call tries again.
    if (!interleaved) return nullptr;
    // With the next slot at 5, a declaration of two streams gets 5 and 6, and the next one starts
    // at 7. One without streams still takes a slot, so that no two entries share a first slot.
    const Slot slots{m_nextSlot, static_cast<uint16_t>(std::max(interleaved->GetStreamCount(), 1u))};
    m_nextSlot += slots.count;
    entry = m_layouts.emplace(declaration, Layout{declaration, interleaved, slots}).first;
  }
  slot = entry->second.slot;
  return entry->second.interleaved.Get();
}

uint32_t vBufferAlloc_v2::GetNumLayouts() const {
  const std::scoped_lock lock(m_mutex);
  return static_cast<uint32_t>(m_layouts.size());
}

void vBufferAlloc_v2::Stream(std::ostream& out) const {
  out << _CountUsedHints() << "\n";
  for (const auto& pages : m_pages) {
    if (pages) pages->GetAllocator().Stream(out);
  }
}

void vBufferAlloc_v2::ChunkToInfo(const BufferChunk& chunk, vBufferChunk::info& info) {
  info = {.offset = static_cast<uint32_t>(chunk.address.offset),
          .size = chunk.size,
          .allocatedSize = chunk.size,
          .buffer = chunk.buffer};
}

void vBufferAlloc_v2::PageDropped(handletd<vBuffer> buffer) {
  if (m_scheduleDepth == 0) {
    vGraphicsCore::DeleteBuffer(nullptr, buffer);
  } else {
    m_buffersToFree.push_back(buffer);
  }
}

size_t vBufferAlloc_v2::_CountUsedHints() const {
  return std::ranges::count_if(m_pages, [](const auto& pages) { return pages != nullptr; });
}
