/*
 * Drives vBufferAlloc_v2 with pages of 1024 bytes through packing, freeing, defragmenting and
 * destruction, and checks how it interleaves vertex declarations. The expected bytes of a chunk
 * are computed again from its seed, so the tests keep no copies. Leaks show in the backend's
 * object count, and complaints in the captured log.
 */
#include <gmock/gmock.h>

#include <numeric>
#include <set>
#include <sstream>

#include "core/vBufferAlloc_v2.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "support/LogCapture.h"
#include "support/ResourceTest.h"

namespace {

using namespace vVertexSemantic;
using namespace vAttribFormat;

constexpr uint32_t kPageSize = 1024;

class BufferAlloc : public test::ResourceTest {
 protected:
  // Commits and flushes before reading the statistics, so that work still pending does not distort
  // the count.
  static uint32_t CountObjects() {
    vGraphicsCore::Commit(0, true);
    vGraphicsCore::FlushAndRefreshMemory();
    return vBackendManager::GetStatistics().objects;
  }

  test::LogCapture m_log;
};

// Sizes run from 20 to 169 bytes: seed 1 gives 57 bytes that count up from 1.
std::vector<uint8_t> Pattern(uint32_t seed) {
  std::vector<uint8_t> bytes(20 + seed * 37 % 150);
  std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(seed));
  return bytes;
}

TEST_F(BufferAlloc, ChunksReadBackUnchangedAfterDefragmentingOntoFewerPages) {
  vBufferAlloc_v2 allocator(vBuffer::Type::Vertex, kPageSize);
  std::map<uint32_t, vBufferChunk::handle> chunks;
  for (uint32_t seed = 0; seed < 90; ++seed) {
    const std::vector<uint8_t> bytes = Pattern(seed);
    vBufferChunk::info info;
    chunks[seed] = allocator.Alloc(seed % 2 * 5, bytes.size(), info);
    ASSERT_TRUE(chunks[seed]);
    vGraphicsCore::UpdateBuffer(nullptr, info.buffer, bytes.data(), info.offset, info.size);
  }
  // Keeps the 36 seeds whose remainder by 5 is 3 or 4. The short circuit spares those from Free,
  // and the comma makes the condition true whatever Free returns.
  std::erase_if(chunks, [&](const auto& chunk) { return chunk.first % 5 < 3 && (allocator.Free(chunk.second), true); });

  const auto countPages = [&] {
    std::map<handletd<vBuffer>, uint16_t> hints;
    for (const auto& [seed, chunk] : chunks) {
      const uint16_t hint = allocator.GetChunkHint(chunk);
      // For a second chunk in the same buffer emplace returns the first one's entry, so this
      // compares the two hints.
      EXPECT_EQ(hints.emplace(allocator.GetChunkBuffer(chunk), hint).first->second, hint) << "hints share a page";
    }
    return hints.size();
  };
  const size_t pagesBefore = countPages();
  const float fragmentationBefore = allocator.GetFragmentation();
  const uint32_t emptied = allocator.Defragment();
  EXPECT_GE(emptied, 4u);
  EXPECT_EQ(countPages(), pagesBefore - emptied);
  EXPECT_LT(allocator.GetFragmentation(), fragmentationBefore);

  std::vector<handletd<vBuffer>> toFree;
  // Defragmenting only empties the pages; their buffers are handed over here, and the caller
  // deletes them.
  allocator.GetBuffersToFree(toFree);
  EXPECT_EQ(toFree.size(), emptied);
  for (const auto buffer : toFree) vGraphicsCore::DeleteBuffer(nullptr, buffer);

  for (const auto& [seed, chunk] : chunks) {
    vBufferChunk::info info;
    // Asked anew, because defragmenting may have moved the chunk while its handle stayed the same.
    allocator.GetChunkInfo(chunk, info);
    EXPECT_EQ(ReadBuffer<uint8_t>(info.buffer, info.size, info.offset), Pattern(seed)) << "chunk " << seed;
    allocator.Free(chunk);
  }
  EXPECT_EQ(allocator.GetUserAllocSize(), 0u);
}

TEST_F(BufferAlloc, RefusesWhatNoPageHolds) {
  vBufferAlloc_v2 allocator(vBuffer::Type::Index, kPageSize);
  EXPECT_EQ(allocator.GetFragmentation(), 0.0f);
  EXPECT_FALSE(allocator.Alloc(0, kPageSize + 1));
  // Cut to 32 bits this size would be 16 and fit, so the check fails if the allocator narrows it.
  // The page size two lines down would likewise shrink to 1024.
  EXPECT_FALSE(allocator.Alloc(0, (uint64_t{1} << 32) + 16));
  EXPECT_EQ(allocator.GetUserAllocSize(), 0u);
  EXPECT_FALSE(vBufferAlloc_v2(vBuffer::Type::Index, (uint64_t{1} << 32) + kPageSize).Alloc(0, 16));
}

TEST_F(BufferAlloc, DestructionDeletesLiveAndScheduledPages) {
  const uint32_t objects = CountObjects();
  {
    vBufferAlloc_v2 allocator(vBuffer::Type::Vertex, kPageSize);
    // Fills a whole page and is never freed, so the next chunk needs a second page and the
    // destructor has something to complain about.
    allocator.Alloc(5, kPageSize);
    allocator.BeginScheduleDeletions();
    allocator.Free(allocator.Alloc(5, 16));
    allocator.EndScheduleDeletions();
    allocator.Free(allocator.Alloc(5, 16));
    // The two are the full page and the one whose deletion is scheduled.
    EXPECT_EQ(CountObjects(), objects + 2);

    std::ostringstream dump;
    allocator.Stream(dump);
    EXPECT_THAT(dump.str(), testing::StartsWith("1\n1 pages"));
  }
  EXPECT_EQ(CountObjects(), objects);
  EXPECT_TRUE(m_log.Contains("Error : Destroying a vBufferAlloc_v2 which still holds allocations"));
}

TEST_F(BufferAlloc, InterleavesStreamsByTheirStridesButLeavesPositionsApart) {
  auto* positionsApart = vVertexDeclaration::CreateInstance(
      {.attributeCount = 2, .attributes = {{{kPosition, Float3, 0, 0}, {kNormal, Float3, 0, 1}}}});
  // Stream 0 ends at byte 20, as the colour takes 4 bytes from 16. The texture coordinates
  // therefore land at offset 20 below, with the gap after the position kept.
  auto* padded = vVertexDeclaration::CreateInstance(
      {.attributeCount = 3,
       .attributes = {{{kPosition, Float3, 0, 0}, {kColor, UByte4N, 16, 0}, {kTexCoord0, Float2, 0, 1}}}});
  auto* interleaved = vVertexDeclaration::CreateInstance(
      {.attributeCount = 3,
       .attributes = {{{kPosition, Float3, 0, 0}, {kColor, UByte4N, 16, 0}, {kTexCoord0, Float2, 20, 0}}}});

  vBufferAlloc_v2 allocator(vBuffer::Type::Vertex, kPageSize);
  // The second round must find the same slots again: the count of layouts stays at two.
  for (int round = 0; round < 2; ++round) {
    vBufferAlloc_v2::Slot slot;
    EXPECT_EQ(allocator.GetInterleavedDeclaration(positionsApart, slot), positionsApart);
    EXPECT_THAT(slot, testing::FieldsAre(0, 2));
    EXPECT_EQ(allocator.GetInterleavedDeclaration(padded, slot), interleaved);
    EXPECT_THAT(slot, testing::FieldsAre(2, 1));
  }
  EXPECT_EQ(allocator.GetNumLayouts(), 2u);
}

}  // namespace
