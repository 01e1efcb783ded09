#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/vObjectPool.h"
#include "core/vVertexDeclaration.h"
#include "graphics/vBuffer.h"
#include "kernel/vBestFitAllocator.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

/// A range of a GPU buffer that a vBufferAlloc_v2 has handed out.
struct vBufferChunk {
  /// Valid from Alloc to Free, also across Defragment.
  using handle = handlep<vBufferChunk>;

  /// Where a chunk lies, until the next Defragment. In bytes.
  struct info {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t allocatedSize = 0;
    handletd<vBuffer> buffer;
  };
};

/// Lets many small meshes share few GPU buffers, called pages, for use with the custom vertex and index streams.
///
/// Every allocation names a hint of the caller's choice, such as a number for its vertex layout, and chunks of
/// different hints never share a page. Sizes are not rounded, so a hint's offsets are multiples of whatever divides all
/// its sizes.
///
/// The host owns it. Alloc, Free, Defragment, GetFragmentation and the layout operations lock and may be called from
/// any thread; the rest must not overlap them. New layouts enter the declaration registry, which belongs to the engine
/// thread.
class VRENDER_API vBufferAlloc_v2 {
 public:
  /// The numbers that a layout has been given, one for each of its streams, for use as hints.
  struct Slot {
    uint16_t first = 0;
    uint16_t count = 0;
  };

  /// `pageSize` is in bytes, below 4 GiB. The last argument has no effect.
  vBufferAlloc_v2(vBuffer::Type type, uint64_t pageSize, uint64_t reserved = 0);
  /// Deletes all pages, also those that wait in GetBuffersToFree. Logs a message if chunks are left.
  ~vBufferAlloc_v2();

  /// Null for a size of 0 or above the page size, or if the back-end has no page to give.
  vBufferChunk::handle Alloc(uint16_t hint, uint64_t size, vBufferChunk::info& info);
  vBufferChunk::handle Alloc(uint16_t hint, uint64_t size);
  /// A page goes with its last chunk. Null is ignored; a chunk that is freed twice is not detected.
  void Free(vBufferChunk::handle chunk);

  void GetChunkInfo(vBufferChunk::handle chunk, vBufferChunk::info& info) const { ChunkToInfo(_Record(chunk), info); }
  handletd<vBuffer> GetChunkBuffer(vBufferChunk::handle chunk) const { return _Record(chunk).buffer; }
  uint64_t GetChunkOffset(vBufferChunk::handle chunk) const { return _Record(chunk).address.offset; }
  uint64_t GetChunkSize(vBufferChunk::handle chunk) const { return _Record(chunk).size; }
  uint16_t GetChunkHint(vBufferChunk::handle chunk) const { return _Record(chunk).hint; }

  /// The size of a page.
  uint64_t GetBufferSize() const { return m_pageSize; }
  vBuffer::Type GetBufferType() const { return m_bufferType; }
  /// The sum of the sizes of all chunks.
  uint64_t GetUserAllocSize() const { return m_userAllocSize; }
  /// Always 0.
  uint64_t GetTotalAllocSize() const { return 0; }

  /// Between these two, which nest, pages that fall empty are not deleted but kept for GetBuffersToFree.
  void BeginScheduleDeletions() { ++m_scheduleDepth; }
  void EndScheduleDeletions() { --m_scheduleDepth; }
  /// Appends those pages and forgets them. The caller deletes them once nothing draws from them.
  void GetBuffersToFree(std::vector<handletd<vBuffer>>& buffers);

  /// Moves chunks together, contents included, to empty as many pages as it can. Afterwards read every chunk's place
  /// again. Returns how many pages wait in GetBuffersToFree.
  uint32_t Defragment();
  /// The mean of ZUN::vBestFitAllocator::GetFragmentation over the hints that have been used; 0 if there are none.
  float GetFragmentation() const;

  /// The layout to store vertices of that declaration in: one stream, with the declaration's streams back to back in
  /// each vertex. A declaration that has one stream already, or the positions alone in the first of two, is its own
  /// layout. Layouts are kept as long as the allocator. Null gives null.
  vVertexDeclaration* GetInterleavedDeclaration(vVertexDeclaration* declaration, Slot& slot);
  uint32_t GetNumLayouts() const;

  /// Writes the number of hints that have been used, on a line of its own, and then their pages.
  void Stream(std::ostream& out) const;

  /// These have nothing to do: Free acts at once.
  void CommitFreedChunks() {}
  void DropUnusedBuffers() {}

 protected:
  struct BufferChunk : vBufferChunk {
    ZUN::vBestFitAllocator::Address address;
    handletd<vBuffer> buffer;
    uint32_t size = 0;
    uint16_t hint = 0;
  };

  static void ChunkToInfo(const BufferChunk& chunk, vBufferChunk::info& info);
  /// Deletes the page, or keeps it for GetBuffersToFree while deletions are scheduled.
  void PageDropped(handletd<vBuffer> buffer);
  void DirtyBuffer(handletd<vBuffer> /*buffer*/) {}

 private:
  class BufferPage;

  struct Layout {
    ZUN::vRefPtr<vVertexDeclaration> source;  // keeps the key's address from being used again
    ZUN::vRefPtr<vVertexDeclaration> interleaved;
    Slot slot;
  };

  static constexpr size_t kChunksPerBlock = 4096;

  static BufferChunk& _Record(vBufferChunk::handle chunk) { return static_cast<BufferChunk&>(*chunk); }
  size_t _CountUsedHints() const;

  const vBuffer::Type m_bufferType;
  const uint64_t m_pageSize;

  mutable std::mutex m_mutex;
  vObjectPool<BufferChunk, kChunksPerBlock> m_chunks;
  std::vector<std::unique_ptr<BufferPage>> m_pages;  // by hint; null for one that has not been used
  std::vector<handletd<vBuffer>> m_buffersToFree;
  uint32_t m_scheduleDepth = 0;
  uint64_t m_userAllocSize = 0;
  std::unordered_map<const vVertexDeclaration*, Layout> m_layouts;
  uint16_t m_nextSlot = 0;
};
