/*
 * Runs the allocator over pages that are plain byte vectors, so that chunk contents can be checked
 * after moves. The allocator hands back the pointer given to Alloc whenever it moves a chunk, and
 * the provider uses it to correct the address stored in that chunk. The tests cover the choice of
 * gap, refusals, and long random churn with compaction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <random>

#include "kernel/vBestFitAllocator.h"

namespace {

using Address = ZUN::vBestFitAllocator::Address;

struct Chunk {
  Address address;
  uint64_t size;
  uint8_t fill;
};

/// Pages of plain memory.
struct Memory : ZUN::vBestFitAllocator::PageProvider {
  // Creation fails when the provider is told to be exhausted, or when the page number is already
  // in use.
  bool CreatePage(uint64_t page, uint64_t size) override {
    return !exhausted && pages.emplace(page, std::vector<uint8_t>(size)).second;
  }
  // Checks that the page exists and that no page is released between BeginMoves and EndMoves.
  void ReleasePage(uint64_t page) override { EXPECT_TRUE(pages.erase(page) && !moving); }
  void BeginMoves() override { moving = true; }
  void EndMoves() override { moving = false; }
  void MoveChunk(Address source, Address destination, uint64_t size, void* chunk) override {
    MoveRange(source, destination, size, {&chunk, 1});
  }
  void MoveRange(Address source, Address destination, uint64_t size, std::span<void* const> chunks) override {
    // Source and destination may overlap when chunks slide within a page, hence memmove.
    std::memmove(At(destination), At(source), size);
    for (void* moved : chunks) {
      // The chunks lie end to end, so each starts where the one before it stops. Chunks of 10 and
      // 20 bytes moved to offset 40 get the offsets 40 and 50.
      static_cast<Chunk*>(moved)->address = destination;
      destination.offset += static_cast<Chunk*>(moved)->size;
    }
  }
  uint8_t* At(Address address) { return &pages.at(address.page).at(address.offset); }

  std::map<uint64_t, std::vector<uint8_t>> pages;
  bool moving = false;
  bool exhausted = false;
};

TEST(BestFitAllocator, TakesTheSmallestGapAndMergesNeighbours) {
  Memory memory;
  ZUN::vBestFitAllocator allocator(memory, 100);
  // The five chunks fill the page exactly, at offsets 0, 30, 40, 60 and 70.
  for (const uint64_t size : {30, 10, 20, 10, 30}) allocator.Alloc(size, nullptr);
  allocator.Free({0, 0});
  allocator.Free({40, 0});
  // The gaps hold 30 and 20 bytes. The 20 outside the largest gap, over the 50 free, is the
  // fragmentation.
  EXPECT_FLOAT_EQ(allocator.GetFragmentation(), 20.0f / 50.0f);
  EXPECT_EQ(allocator.Alloc(15, nullptr), (Address{40, 0}));

  allocator.Free({40, 0});
  // Freeing the 10 bytes at 30 joins the gaps on both sides into one of 60.
  allocator.Free({30, 0});
  EXPECT_EQ(allocator.GetFragmentation(), 0.0f);
  EXPECT_EQ(allocator.Alloc(60, nullptr), (Address{0, 0}));
  // The page is full again, so even one byte needs page 1.
  EXPECT_EQ(allocator.Alloc(1, nullptr), (Address{0, 1}));
}

TEST(BestFitAllocator, RefusesWhatItCannotHoldAndGivesItsPagesBack) {
  Memory memory;
  {
    ZUN::vBestFitAllocator allocator(memory, 100);
    EXPECT_FALSE(allocator.Alloc(0, nullptr));
    EXPECT_FALSE(allocator.Alloc(101, nullptr));
    EXPECT_TRUE(memory.pages.empty());

    allocator.Alloc(100, nullptr);
    // The first page is full, so this chunk opens a second one, which must be released as soon as
    // it is empty.
    allocator.Free(*allocator.Alloc(100, nullptr));
    EXPECT_EQ(memory.pages.size(), 1u);
    memory.exhausted = true;
    EXPECT_FALSE(allocator.Alloc(1, nullptr));
  }
  // The 100-byte chunk was never freed; the allocator's destructor still has to release its page.
  EXPECT_TRUE(memory.pages.empty());
}

// Large chunks make many pages of few chunks; small ones pages of thousands, whose books hold them in many runs.
TEST(BestFitAllocator, ChunksKeepTheirContentsThroughChurnAndCompaction) {
  struct Case {
    uint64_t pageSize;
    uint64_t largestChunk;
    int chunksPerRound;
  };
  for (const auto [kPageSize, kLargestChunk, kChunksPerRound] : {Case{1000, 100, 200}, Case{20000, 4, 6000}}) {
    SCOPED_TRACE(kPageSize);
    Memory memory;
    ZUN::vBestFitAllocator allocator(memory, kPageSize);
    // The allocator holds pointers to these chunks, so they need a container that does not
    // relocate its elements.
    std::list<Chunk> chunks;
    std::mt19937 random(1);

    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < kChunksPerRound; ++i) {
        Chunk& chunk = chunks.emplace_back(Chunk{{}, 1 + random() % kLargestChunk, static_cast<uint8_t>(random())});
        chunk.address = allocator.Alloc(chunk.size, &chunk).value();
        std::memset(memory.At(chunk.address), chunk.fill, chunk.size);
      }
      // Frees about two thirds of the chunks at random; the comma expression frees one and then
      // yields true to remove it.
      chunks.remove_if([&](const Chunk& chunk) { return random() % 3 != 0 && (allocator.Free(chunk.address), true); });
      if (round % 2 == 0) continue;

      allocator.FreeupPages();
      uint64_t used = 0;
      for (const Chunk& chunk : chunks) {
        const uint8_t* bytes = memory.At(chunk.address);
        ASSERT_EQ(std::count(bytes, bytes + chunk.size, chunk.fill), static_cast<ptrdiff_t>(chunk.size));
        used += chunk.size;
      }
      // After compaction at most one page may have room for another chunk of the largest size.
      // With pages of 1000, chunks up to 100 and 9000 bytes in use, the limit is 9000 / 900 + 1 =
      // 11 pages.
      EXPECT_LE(memory.pages.size(), used / (kPageSize - kLargestChunk) + 1);
    }
    for (const Chunk& chunk : chunks) allocator.Free(chunk.address);
    EXPECT_TRUE(memory.pages.empty());
  }
}

}  // namespace
