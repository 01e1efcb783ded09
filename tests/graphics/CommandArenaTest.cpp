#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/vulkan/device/CommandArena.h"

namespace {

struct Request {
  size_t size;
  size_t alignment;
};

/// Sizes on either side of the arena's steps: the granule, the largest carved block, the powers of two above it and
/// a block larger than a slab; alignments up to a page.
constexpr Request kRequests[] = {{1, 1},      {15, 8},     {16, 16},   {17, 8},     {1000, 16},  {1024, 16},
                                 {1025, 8},   {2048, 16},  {4000, 64}, {70000, 16}, {300000, 8}, {24, 256},
                                 {1500, 4096}};

/// Fills a block with a pattern of its own, so that overlapping blocks show.
void Fill(void* memory, size_t size, uint8_t seed) {
  auto* bytes = static_cast<uint8_t*>(memory);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
}

bool HoldsFill(const void* memory, size_t size, uint8_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(memory);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != static_cast<uint8_t>(seed + i * 7)) return false;
  return true;
}

TEST(CommandArenaTest, BlocksAreAlignedApartAndServeAgainOnceFreed) {
  gfx::CommandArena arena;
  const vk::AllocationCallbacks& callbacks = arena.GetCallbacks();
  std::vector<void*> first;
  for (int round = 0; round < 3; ++round) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < std::size(kRequests); ++i) {
      const auto [size, alignment] = kRequests[i];
      void* block = callbacks.pfnAllocation(callbacks.pUserData, size, alignment, VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
      ASSERT_NE(block, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << size << " aligned to " << alignment;
      Fill(block, size, static_cast<uint8_t>(i));
      blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
      EXPECT_TRUE(HoldsFill(blocks[i], kRequests[i].size, static_cast<uint8_t>(i))) << kRequests[i].size;

    // As a pool's reset frees every command, the next frame's commands find the same blocks.
    if (round == 0) first = blocks;
    EXPECT_EQ(blocks, first);
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) callbacks.pfnFree(callbacks.pUserData, *block);
  }
}

TEST(CommandArenaTest, ReallocationKeepsTheContentsAndFreesWithZero) {
  gfx::CommandArena arena;
  void* block = arena.Allocate(40, 8);
  ASSERT_NE(block, nullptr);
  Fill(block, 40, 3);
  EXPECT_EQ(arena.Reallocate(block, 44, 8), block) << "within the block's room";
  for (const size_t size : {size_t{900}, size_t{5000}, size_t{100000}, size_t{20}}) {
    void* moved = arena.Reallocate(block, size, 16);
    ASSERT_NE(moved, nullptr) << size;
    EXPECT_TRUE(HoldsFill(moved, std::min<size_t>(40, size), 3)) << size;
    block = moved;
  }
  EXPECT_EQ(arena.Reallocate(block, 0, 16), nullptr);
  EXPECT_NE(arena.Reallocate(nullptr, 64, 16), nullptr);
}

TEST(CommandArenaTest, RefusesWhatNoBlockCanHold) {
  gfx::CommandArena arena;
  EXPECT_EQ(arena.Allocate(SIZE_MAX - 8, 16), nullptr);
  EXPECT_EQ(arena.Allocate(SIZE_MAX / 2, 16), nullptr);
}

}  // namespace
