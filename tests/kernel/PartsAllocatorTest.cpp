/*
 * Checks the allocator for small parts, alone and as the fallback of vRooms, a set of fixed rooms
 * held inside an object. The tests write a known byte into each block and read it back once other
 * blocks have been written or freed, so overlapping blocks show up as a wrong value. Others
 * compare addresses, to see that freed blocks are reused, that related parts share pages and that
 * a block lies in a room or outside. Blocks go back to the allocator that gave them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <deque>
#include <thread>
#include <vector>

#include "graphics/vCmdGroupManager.h"
#include "kernel/vAllocator.h"
#include "kernel/vRooms.h"
#include "scene/vGeometry.h"

namespace {

constexpr uintptr_t kPageSize = 4096;

// Numbers pages by a fixed 4096 bytes, whatever the system uses, so the limit on the page count
// below means the same everywhere.
uintptr_t PageOf(const void* address) { return reinterpret_cast<uintptr_t>(address) / kPageSize; }

TEST(PartsAllocator, GivesAlignedBlocksOfEverySizeAndTakesThemBack) {
  ZUN::vAllocator& parts = *ZUN::PartsAllocator();
  // Either side of every step, past the largest part, and aligned more strictly than parts are.
  std::vector<std::pair<size_t, size_t>> requests;
  // Gives the 40 sizes 1, 16, 31 and so on up to 586.
  for (size_t size = 1; size <= 600; size += 15) requests.push_back({size, 8});
  requests.push_back({size_t{64} << 10, 16});
  requests.push_back({64, 64});
  std::vector<void*> blocks;
  for (const auto& [size, alignment] : requests) {
    auto* block = static_cast<uint8_t*>(parts.Allocate(size, alignment));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << size;
    // The fill value is the size modulo 256, so neighbours in the list differ; 65536 becomes 0. It
    // is checked only after every block has been written, as a later block could overwrite an
    // earlier one.
    std::memset(block, static_cast<int>(size), size);
    blocks.push_back(block);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const auto* block = static_cast<const uint8_t*>(blocks[i]);
    EXPECT_EQ(block[0], static_cast<uint8_t>(requests[i].first)) << "overlapped, size " << requests[i].first;
    EXPECT_EQ(block[requests[i].first - 1], static_cast<uint8_t>(requests[i].first));
  }
  // Request 3 is for 46 bytes. Its address is kept as a plain value, to compare with the next
  // block of that size.
  void* const freed = blocks[3];
  for (void* block : blocks) parts.Free(block);
  parts.Free(nullptr);
  EXPECT_EQ(parts.Allocate(requests[3].first, 8), freed) << "a freed part serves the next of its size";
  parts.Free(freed);
}

// Where the blocks are the engine's own, the sanitizer still tells a use after a free, as it would of the C library's.
TEST(PartsAllocator, TellsTheSanitizerOfAUseAfterAFree) {
  ZUN::vAllocator& parts = *ZUN::PartsAllocator();
  auto* block = static_cast<uint64_t*>(parts.Allocate(sizeof(uint64_t) * 3, alignof(uint64_t)));
  ASSERT_NE(block, nullptr);
  block[2] = 1;
  parts.Free(block);
#if defined(__SANITIZE_ADDRESS__)
  // EXPECT_DEATH runs the read in a child process, so the test goes on afterwards. The volatile
  // cast keeps the compiler from dropping a read whose result is unused.
  EXPECT_DEATH((void)static_cast<volatile uint64_t*>(block)[2], "use-after-poison");
#endif
  auto* again = static_cast<uint64_t*>(parts.Allocate(sizeof(uint64_t) * 3, alignof(uint64_t)));
  EXPECT_EQ(again, block);
  again[2] = 2;  // taken again, it may be written whole
  parts.Free(again);
}

TEST(PartsAllocator, KeepsTheSmallPartsOfManyGeometriesOnFewPagesWhateverLiesBetween) {
  constexpr int kGeometries = 2000;
  std::vector<ZUN::vRefPtr<vGeometry>> geometries;
  std::vector<void*> bulk;
  std::vector<handlep<vRstDraw>> commands;
  std::set<uintptr_t> pages;
  for (int i = 0; i < kGeometries; ++i) {
    // What a host makes between its geometries, as meshes, would scatter parts taken from the C library.
    bulk.push_back(std::malloc(size_t{6} << 10));
    ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
    geometry->SetFilterCount(1);
    geometry->SetMaterialCount(0, 1);
    geometry->SetPrimitiveCount(0, 0, 1);
    // Taken after the counts are set, so that the group and primitive arrays exist when their
    // addresses are recorded.
    const vGeometry::PrimitiveGroupFilter& filter = geometry->GetFilters()[0];
    commands.push_back(handlep<vRstDraw>{vCmdGroupManager::AllocateDrawCommand()});
    for (const void* part : {static_cast<const void*>(geometry.Get()), static_cast<const void*>(&filter),
                             static_cast<const void*>(filter.groups.Data()),
                             static_cast<const void*>(filter.groups[0].primitives.Data()),
                             static_cast<const void*>(commands.back().value)})
      pages.insert(PageOf(part));
    geometries.push_back(std::move(geometry));
  }
  // Five parts a geometry, of at most a few hundred bytes: a page holds those of tens of geometries.
  EXPECT_LT(pages.size(), size_t{kGeometries} / 4);
  for (const handlep<vRstDraw> command : commands) vCmdGroupManager::Delete(command);
  for (void* block : bulk) std::free(block);
}

TEST(Rooms, GiveTheSmallestFreeRoomThatHoldsABlockAndTheFallbackTheRest) {
  using Rooms = ZUN::vRooms<ZUN::PartsAllocator, 8, 56, 64>;
  Rooms rooms;
  // A room is part of the Rooms object itself, so a block came from a room exactly if its address
  // lies within the object.
  const auto isInside = [&](const void* block) {
    const auto* bytes = static_cast<const std::byte*>(block);
    const auto* first = reinterpret_cast<const std::byte*>(&rooms);
    return bytes >= first && bytes < first + sizeof(Rooms);
  };
  struct Request {
    size_t size, alignment;
    bool isInside;
  };
  // The 24 bytes take the room of 56, so that 60 still finds the room of 64; then every room is taken.
  constexpr Request kRequests[] = {{24, 8, true}, {8, 8, true}, {60, 8, true}, {8, 8, false}, {4, 16, false}};
  std::vector<void*> blocks;
  for (const Request& request : kRequests) {
    // The rooms hold 8, 56 and 64 bytes. The first 8 bytes take the room of 8; the second find
    // every room taken and go to the fallback, as does the last request.
    void* block = rooms.Allocate(request.size, request.alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(isInside(block), request.isInside) << request.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % request.alignment, 0u);
    std::memset(block, static_cast<int>(request.size), request.size);
    blocks.push_back(block);
  }
  // Byte 23 is the last of the 24-byte block, written before the other blocks were filled.
  EXPECT_EQ(static_cast<const uint8_t*>(blocks[0])[23], 24) << "rooms overlap";
  EXPECT_EQ(static_cast<const uint8_t*>(blocks[1])[0], 8) << "rooms overlap";
  // The list mixes blocks from rooms with blocks from the fallback, so Free has to tell them apart
  // by itself.
  for (void* block : blocks) rooms.Free(block);
  // Only the largest room can hold 64 bytes, so this succeeds inside the object only if the block
  // of 60 really gave its room back.
  void* again = rooms.Allocate(64, 8);
  EXPECT_TRUE(isInside(again)) << "a room given back is free again";
  EXPECT_EQ(rooms.ForCopies(), ZUN::PartsAllocator());
  rooms.Free(again);
}

TEST(PartsAllocator, ServesThreadsAtOnce) {
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  // One counter per thread, written by that thread alone and read after the join, so none needs to
  // be atomic.
  std::vector<int> faults(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      std::deque<uint8_t*> held;
      for (int round = 0; round < kRounds; ++round) {
        // Sizes run from 8 to 207 and are shifted by 13 per thread, so the threads ask for
        // different sizes in the same round.
        const size_t size = 8 + (round * 7 + t * 13) % 200;
        auto* block = static_cast<uint8_t*>(ZUN::PartsAllocator()->Allocate(size, 8));
        if (!block) continue;
        std::memset(block, t, size);
        held.push_back(block);
        // Frees the oldest block every third round, so the queue grows by two blocks in three
        // rounds and about 13,000 are left for the loop below. The queue cannot be empty here, as
        // a block was just pushed.
        if (round % 3 == 0) {
          faults[t] += held.front()[0] != t;
          ZUN::PartsAllocator()->Free(held.front());
          held.pop_front();
        }
      }
      for (uint8_t* block : held) {
        faults[t] += block[0] != t;
        ZUN::PartsAllocator()->Free(block);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

}  // namespace
