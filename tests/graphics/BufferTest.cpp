/*
 * Checks buffers by writing them in various ways and reading them back. Creation, updates, clears,
 * moves and deletes must take effect in the order of the calls, whether the host or the device
 * carries them out. The remaining tests cover address tables, refused calls, the sharing of memory
 * and the completion of read-backs. ReadBuffer fetches contents at once, while ReadBack records a
 * request whose target memory must stay valid until a later commit or the end of the backend.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "graphics/vBackendManager.h"
#include "kernel/vAllocator.h"
#include "support/GraphicsTest.h"
#include "support/LogCapture.h"

using namespace vGraphicsCore;
using testing::ElementsAre;

namespace {

using BufferTest = test::GraphicsTest;
using Words = std::vector<uint32_t>;

// The size is in words and the data may be shorter; the words beyond it read as zero.
handletd<vBuffer> MakeBuffer(uint32_t words, const Words& data = {}) {
  handletd<vBuffer> buffer;
  CreateBuffer(nullptr, {.size = words * 4, .initialData = data.data(), .initialDataSize = uint32_t(data.size() * 4)},
               &buffer);
  return buffer;
}

TEST_F(BufferTest, ResourceCallsTakeEffectInCallOrderAndCopyTheirData) {
  const auto buffer = MakeBuffer(4, {1, 2});
  EXPECT_THAT(ReadBuffer<uint32_t>(buffer, 4), ElementsAre(1, 2, 0, 0));

  uint32_t word = 7;
  ClearBuffer(nullptr, buffer, vBuffer::ClearDesc::Type::UInt, &word);
  // Reusing the variable straight away proves that the clear took its own copy of the 7.
  word = 8;
  UpdateBuffer(AcquireResourceBatch(), buffer, &word, 4, 4);
  word = 9;
  void* owned = std::memcpy(ZUN::DefaultAllocator()->Allocate(4, 4), &word, 4);
  // Disposable hands the block over with the call, which is why it comes from the default
  // allocator and is not freed here.
  UpdateBuffer(nullptr, buffer, owned, 12, 4, EMemoryType::Disposable);
  EXPECT_THAT(ReadBuffer<uint32_t>(buffer, 4), ElementsAre(7, 8, 7, 9));

  const Words longer = {1, 2, 3, 4, 5, 6};
  // The handle stays the same while the buffer grows from 16 to 24 bytes and takes new contents.
  ResizeBuffer(nullptr, buffer, longer.data(), 24);
  EXPECT_EQ(ReadBuffer<uint32_t>(buffer, 6), longer);
}

// Whether the host writes the buffer itself (before the device has seen it) or the device does, the bytes of the
// range are zero and not one byte past it is.
TEST_F(BufferTest, ZeroingARangeClearsItToTheByteAcrossPages) {
  constexpr uint32_t kBytes = 5 * 4096;
  struct Case {
    bool seenByDevice;
    uint32_t offset, size;
  };
  // The long range covers bytes 4097 to 16389, so it starts and ends inside a page with whole
  // pages between. Bytes 6 to 8 straddle two words without filling either, and bytes 8 to 11 are
  // exactly one word.
  for (const Case& row : {Case{false, 4097, 3 * 4096 + 5}, Case{false, 6, 3}, Case{true, 4097, 3 * 4096 + 5},
                          Case{true, 6, 3}, Case{true, 8, 4}}) {
    const std::vector<uint8_t> ones(kBytes, 1);
    handletd<vBuffer> buffer;
    CreateBuffer(nullptr, {.size = kBytes, .initialData = ones.data(), .initialDataSize = kBytes}, &buffer);
    if (row.seenByDevice) {
      // Reading a single byte is enough to give the device work on the buffer.
      ASSERT_EQ(ReadBuffer<uint8_t>(buffer, 1)[0], 1);
    }
    ZeroBuffer(nullptr, buffer, row.offset, row.size);
    const std::vector<uint8_t> bytes = ReadBuffer<uint8_t>(buffer, kBytes);
    std::vector<uint8_t> expected = ones;
    std::fill_n(expected.begin() + row.offset, row.size, 0);
    EXPECT_EQ(bytes, expected) << "seen " << row.seenByDevice << ", from " << row.offset << ", " << row.size;
    DeleteBuffer(nullptr, buffer);
  }
}

TEST_F(BufferTest, MovesMayOverlapAndOutliveTheirSource) {
  const auto first = MakeBuffer(6, {1, 2, 3, 4, 5, 6});
  const auto second = MakeBuffer(6);
  // The first move shifts within one buffer and gives 1, 1, 2, 3, 4, 6; copying word by word from
  // the front would repeat the 1. The second copies that across, and the third pulls words 2 to 5
  // to the front, leaving 2, 3, 4, 6, 4, 6.
  const vBuffer::Move moves[] = {{first, 0, first, 4, 16}, {first, 0, second, 0, 24}, {second, 8, second, 0, 16}};
  MoveBuffers(nullptr, moves);
  // The moves are already recorded, so they must still find their source.
  DeleteBuffer(nullptr, first);
  EXPECT_THAT(ReadBuffer<uint32_t>(second, 6), ElementsAre(2, 3, 4, 6, 4, 6));
}

// A new buffer is written in place until the device has work on it; work recorded before an update still sees the
// data from before it.
TEST_F(BufferTest, UpdatesOfANewBufferComeAfterTheWorkRecordedBeforeThem) {
  const auto source = MakeBuffer(2), copy = MakeBuffer(2);
  const Words first = {1, 2}, second = {3, 4};
  UpdateBuffer(nullptr, source, first.data(), 0, 8);
  const vBuffer::Move move[] = {{source, 0, copy, 0, 8}};
  MoveBuffers(nullptr, move);
  // The move above has been recorded, so writing in place now would change what it copies.
  UpdateBuffer(nullptr, source, second.data(), 0, 8);
  EXPECT_THAT(ReadBuffer<uint32_t>(copy, 2), ElementsAre(1, 2));
  EXPECT_THAT(ReadBuffer<uint32_t>(source, 2), ElementsAre(3, 4));

  UpdateBuffer(nullptr, copy, second.data(), 4, 4);
  // Four bytes from the start of the data go to offset 4, so just the second word becomes 3.
  EXPECT_THAT(ReadBuffer<uint32_t>(copy, 2), ElementsAre(1, 3));
}

TEST_F(BufferTest, TranslatesHandlesToAddresses) {
  const auto data = MakeBuffer(16);
  // Filled with ones so that the zero of the null handle has to be written and cannot be left
  // over.
  const auto table = MakeBuffer(6, {1, 1, 1, 1, 1, 1});
  const handletd<vBuffer> handles[] = {data, {}, data};
  const uint32_t offsets[] = {0, 4, 12};
  TranslateBufferHandles(nullptr, handles, offsets, 3, table);

  const auto addresses = ReadBuffer<uint64_t>(table, 3);
  EXPECT_NE(addresses[0], 0u);
  // An offset is added to its buffer's address, but a null handle gives 0 and not its offset of 4.
  EXPECT_THAT(addresses, ElementsAre(addresses[0], 0, addresses[0] + 12));
}

TEST_F(BufferTest, BadCallsAreRefusedWithOneLineEach) {
  const auto buffer = MakeBuffer(2, {1, 2});
  const auto deleted = MakeBuffer(2);
  DeleteBuffer(nullptr, deleted);
  DeleteBuffer(nullptr, deleted);
  DeleteBuffer(nullptr, {});

  test::LogCapture log;
  const uint32_t word = 5;
  for (int repeat = 0; repeat < 2; ++repeat) {
    UpdateBuffer(nullptr, buffer, &word, 6, 4);
    // In 32 bits this offset plus 4 wraps to 2, which would pass a plain comparison with the size
    // of 8.
    UpdateBuffer(nullptr, buffer, &word, UINT32_MAX - 1, 4);
    UpdateBuffer(nullptr, deleted, ZUN::DefaultAllocator()->Allocate(4, 4), 0, 4, EMemoryType::Disposable);
    EXPECT_FALSE(MakeBuffer(0));
  }
  // Eight refused calls leave four lines, as the second round repeats the same messages.
  EXPECT_EQ(log.Messages().size(), 4u);
  EXPECT_THAT(ReadBuffer<uint32_t>(buffer, 2), ElementsAre(1, 2));

  handletd<vBuffer> empty;
  // A structured buffer may have no size, unlike the default type refused above.
  CreateBuffer(nullptr, {.type = vBuffer::Type::Structured}, &empty);
  EXPECT_TRUE(empty);
}

TEST_F(BufferTest, ManyBuffersShareTheirMemoryAndKeepTheirContents) {
  std::vector<handletd<vBuffer>> buffers;
  for (uint32_t i = 0; i < 600; ++i) buffers.push_back(MakeBuffer(1 + i * 7 % 300, {i}));
  for (size_t i = 0; i < buffers.size(); i += 2) DeleteBuffer(nullptr, buffers[i]);
  // Waits for the device, so that the space of the deleted buffers is free to be filled again.
  Commit(0, true);
  // The new sizes differ from the old ones, so the gaps have to be split or joined. Word 0 again
  // holds the buffer's index.
  for (uint32_t i = 0; i < buffers.size(); i += 2) buffers[i] = MakeBuffer(1 + i * 11 % 200, {i});
  EXPECT_EQ(vBackendManager::GetStatistics().memoryAllocations, 1u);

  // Sized before the requests, which keep pointers to its elements until the commit.
  Words read(buffers.size());
  ZUN::vUInt128 key;
  for (size_t i = 0; i < buffers.size(); ++i) {
    ReadBack(Batch(), key, Experimental::vReadBack::BufferDesc{buffers[i], 0, 4}, {.destination = &read[i]});
  }
  Commit(0, true);
  Words expected(buffers.size());
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(read, expected);
}

TEST_F(BufferTest, ReadBacksCompleteOnceInOrderAtALaterCommit) {
  using Source = Experimental::vReadBack::BufferDesc;
  const auto buffer = MakeBuffer(2, {10, 20});
  std::vector<int> completed;
  const auto note = [&](int id) { return [&completed, id] { completed.push_back(id); }; };
  uint32_t raw = 0;
  uint32_t left = 0;
  const auto shared = std::make_shared<uint32_t>();

  const test::LogCapture log;
  ZUN::vUInt128 counter;
  ReadBack(Batch(), counter, Source{buffer, 4, 4}, {note(1), &raw});
  ReadBack(Batch(), counter, Source{buffer, 0, 0}, {note(2)});
  // Bytes 4 to 11 run past the 8-byte buffer. Nothing is copied, so raw keeps its 20, but the
  // callback still runs in its turn.
  ReadBack(Batch(), counter, Source{buffer, 4, 8}, {note(3), &raw});
  // One request fills two destinations and takes one key, so the counter stands at 4 after four
  // calls.
  ReadBackSLI(Batch(), counter, {buffer, 0, 4}, {{}, &left}, {note(4), shared});
  EXPECT_EQ(counter.low, 4u);
  Commit(0, false);
  // Even the empty read does not complete within the commit that submits it.
  EXPECT_THAT(completed, ElementsAre());

  Commit(0, true);
  EXPECT_THAT(completed, ElementsAre(1, 2, 3, 4));
  EXPECT_THAT((Words{raw, left, *shared}), ElementsAre(20, 10, 10));

  ReadBack(Batch(), counter, Source{buffer, 0, 4}, {note(5), &raw});
  // Ending the backend completes the read that was never committed.
  vBackendManager::Terminate();
  EXPECT_THAT(completed, ElementsAre(1, 2, 3, 4, 5));
}

}  // namespace
