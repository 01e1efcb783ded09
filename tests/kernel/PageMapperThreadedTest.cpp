/*
 * Checks mapping, releasing, zeroing and querying of memory pages against what the Linux kernel
 * reports and what reads back. Each test makes its own mapping with mmap, anonymous or backed by a
 * memfd, prepares its pages, calls the function under test and compares bytes or residency. Sizes
 * and offsets derive from the system's page size, because the expectations depend on where page
 * boundaries fall.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "kernel/vPageMapper.h"
#include "kernel/vPageMapping.h"

namespace {

TEST(PageMapperThreaded, MapsEveryPageOfTheRangesItIsGivenAndKeepsTheirContents) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Sized so that each half handed to the mapper is kFewestBytesToMap long, provided the page size
  // divides it.
  const size_t pageCount = 2 * ZUN::kFewestBytesToMap / pageSize;
  const size_t size = pageCount * pageSize;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(memory);
  // mincore fills one byte per page, and only its lowest bit tells residency; the other bits carry
  // no promise, hence the mask.
  const auto countMapped = [&] {
    std::vector<unsigned char> resident(pageCount);
    EXPECT_EQ(mincore(memory, size, resident.data()), 0);
    return std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; });
  };
  bytes[3 * pageSize + 1] = 42;
  // Populates page 0 and doubles as a probe: a kernel that does not know this advice answers
  // EINVAL. Together with the write to page 3 above, two pages are resident before the mapper
  // runs.
  if (madvise(memory, pageSize, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
    munmap(memory, size);
    GTEST_SKIP() << "the system maps no pages on request";
  }
  const size_t mappedBefore = countMapped();
  {
    ZUN::vPageMapper mapper;
    mapper.Map(bytes, size / 2);
    mapper.Map(bytes + size / 2, size / 2);
    // The count is taken after Wait but inside the mapper's scope, so the test does not lean on
    // the destructor to finish the work.
    mapper.Wait();
    EXPECT_EQ(countMapped(), pageCount);
  }
  EXPECT_EQ(mappedBefore, 2);
  EXPECT_EQ(bytes[3 * pageSize + 1], 42);
  // The 42 is the one byte that is not zero, so mapping must not leave a mark in the pages it
  // touches.
  EXPECT_EQ(std::count(bytes, bytes + size, 0), size - 1);
  munmap(memory, size);
}

TEST(PageMapperThreaded, ReleasedSharedPagesReadAsZeroAndTheirNeighboursKeepTheirContents) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = 4 * pageSize;
  const int file = memfd_create("pages", 0);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, static_cast<off_t>(size)), 0);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(memory);
  std::fill(bytes, bytes + size, 7);
  // Of the range, only the two whole pages go.
  ZUN::ReleaseSharedPages(bytes + pageSize / 2, 2 * pageSize + pageSize / 2);
  // The range starts in the middle of page 0 and ends with page 2. Page 0 is only half covered, so
  // even its covered half keeps the 7s.
  EXPECT_EQ(std::count(bytes, bytes + pageSize, 7), pageSize);
  EXPECT_EQ(std::count(bytes + pageSize, bytes + 3 * pageSize, 0), 2 * pageSize);
  EXPECT_EQ(std::count(bytes + 3 * pageSize, bytes + size, 7), pageSize);
  munmap(memory, size);
  close(file);
}

// Shared memory gives its whole pages back; private memory keeps them and is written.
TEST(PageMapperThreaded, ZeroedPagesReadAsZeroAndTheirNeighboursKeepTheirContents) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = 4 * pageSize;
  for (const bool isShared : {true, false}) {
    const int file = isShared ? memfd_create("pages", 0) : -1;
    ASSERT_TRUE(!isShared || (file >= 0 && ftruncate(file, static_cast<off_t>(size)) == 0));
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, isShared ? MAP_SHARED : MAP_PRIVATE | MAP_ANONYMOUS,
                        file, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(memory);
    std::fill(bytes, bytes + size, 7);
    // With pages of 4096 bytes this covers bytes 2048 to 11263: half of page 0, all of page 1 and
    // three quarters of page 2. The partly covered pages must be zeroed without harming the rest
    // of them.
    ZUN::ZeroPages(bytes + pageSize / 2, 2 * pageSize + pageSize / 4);
    // These two ranges hold no whole page, and the five bytes between them must stay 7.
    ZUN::ZeroPages(bytes + 3 * pageSize, 3);
    ZUN::ZeroPages(bytes + 3 * pageSize + 8, 3);
    std::vector<unsigned char> expected(size, 7);
    std::fill_n(expected.begin() + pageSize / 2, 2 * pageSize + pageSize / 4, 0);
    std::fill_n(expected.begin() + 3 * pageSize, 3, 0);
    std::fill_n(expected.begin() + 3 * pageSize + 8, 3, 0);
    EXPECT_TRUE(std::equal(bytes, bytes + size, expected.begin())) << (isShared ? "shared" : "private");
    munmap(memory, size);
    if (isShared) close(file);
  }
}

TEST(PageMapperThreaded, AMappingIsKnownByEveryPageOfIt) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = 3 * pageSize;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<std::byte*>(memory);
  EXPECT_TRUE(ZUN::IsMapped(bytes + 1, size - 2));
  EXPECT_TRUE(ZUN::IsMapped(bytes, size));
  ASSERT_EQ(munmap(bytes + pageSize, pageSize), 0);
  EXPECT_FALSE(ZUN::IsMapped(bytes, size)) << "a hole in the middle";
  EXPECT_FALSE(ZUN::IsMapped(bytes + pageSize - 1, 2)) << "a range that ends in the hole";
  EXPECT_FALSE(ZUN::IsMapped(bytes + 2 * pageSize - 1, 2)) << "a range that begins in it";
  EXPECT_TRUE(ZUN::IsMapped(bytes, pageSize));
  EXPECT_TRUE(ZUN::IsMapped(bytes + 2 * pageSize, pageSize));
  // MAP_FAILED is the highest address, so adding the size to it would wrap around.
  EXPECT_FALSE(ZUN::IsMapped(MAP_FAILED, pageSize));
  EXPECT_FALSE(ZUN::IsMapped(nullptr, pageSize));
  munmap(bytes, size);
}

}  // namespace
