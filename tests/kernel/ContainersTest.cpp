/*
 * Checks the kernel's containers, hashes, sorting and frame allocator, largely by comparing them
 * with a standard counterpart or with worked values. The array and hash tests apply the same
 * random steps to both sides and compare after each step. The random generators have fixed seeds,
 * so a failing step comes back on the next run. Allocators that refuse memory show what remains of
 * a container when it cannot grow.
 */
#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/vBlob.h"
#include "kernel/vFrameAllocator.h"
#include "kernel/vHash.h"
#include "kernel/vKeySort.h"
#include "kernel/vReadFile.h"
#include "kernel/vUInt128.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

/// Refuses to allocate once told to.
struct FailingAllocator : ZUN::vAllocator {
  // Free keeps working after fails is set, so blocks taken earlier can still be returned.
  void* Allocate(size_t size, size_t alignment) override {
    return fails ? nullptr : ZUN::DefaultAllocator()->Allocate(size, alignment);
  }
  void Free(void* block) override { ZUN::DefaultAllocator()->Free(block); }

  bool fails = false;
};

template <class Table>
std::vector<uint32_t> KeysOf(const Table& table) {
  std::vector<uint32_t> keys;
  for (const auto& entry : table) keys.push_back(entry.key);
  return keys;
}

// The first moves as bytes; the second points into itself when short, and must be moved by its constructor.
template <class Text>
class ContainersOf : public testing::Test {
 protected:
  // Gives 0 to limit - 1. The limit must not be zero, as the remainder would be undefined.
  uint32_t Below(size_t limit) { return m_random() % limit; }
  // NOLINTNEXTLINE(readability-redundant-string-cstr): ZUN::vString takes only C strings
  Text AnyText() { return Text(std::string(Below(30), static_cast<char>('a' + Below(26))).c_str()); }

 private:
  std::mt19937 m_random;
};
using Texts = testing::Types<ZUN::vString, std::string>;
TYPED_TEST_SUITE(ContainersOf, Texts);
// Were either type to change sides, both runs would take the same way of moving elements and the
// other way would go untested.
static_assert(ZUN::vRelocatable<ZUN::vString> && !ZUN::vRelocatable<std::string>);

TYPED_TEST(ContainersOf, ArrayAgreesWithTheStandardVector) {
  vArray<TypeParam> array;
  std::vector<TypeParam> expected;
  for (int step = 0; step < 3000; ++step) {
    // An element must exist before the step, because Below(expected.size()) and the steps that
    // index at need one.
    if (expected.empty()) {
      expected.push_back(this->AnyText());
      array.Append(expected.back());
    }
    const uint32_t at = this->Below(expected.size()), count = 1 + this->Below(40);
    const TypeParam pair[] = {this->AnyText(), this->AnyText()};
    switch (this->Below(8)) {
      case 0:  // one of its own elements
        // The argument lies in the array's own storage, which growing may replace, so Append has
        // to secure the value before the old block goes.
        array.Append(array[at]);
        expected.push_back(TypeParam(expected[at]));
        break;
      case 1:
        // The last element is itself shifted by the insertion, so its value must be taken before
        // the shift.
        array.Insert(&array[at], array.Last());
        expected.insert(expected.begin() + at, TypeParam(expected.back()));
        break;
      case 2:
        array.InsertRange(&array[at], pair, pair + 2);
        expected.insert(expected.begin() + at, pair, pair + 2);
        break;
      case 3:
        array.Remove(&array[at]);
        expected.erase(expected.begin() + at);
        break;
      case 4:
        // The last element fills the hole, so order is not kept. The swap and pop_back do the same
        // to the vector.
        array.RemoveSwap(&array[at]);
        std::swap(expected[at], expected.back());
        expected.pop_back();
        break;
      case 5:
        array.Resize(count);
        expected.resize(count);
        break;
      case 6:
        // A capacity below the count cuts elements off: 10 elements with a capacity of 4 leave the
        // first 4. A larger one leaves them all.
        array.SetCapacity(count);
        expected.resize(std::min<size_t>(count, expected.size()));
        break;
      default: {
        vArray<TypeParam> other;
        // Gives the target elements of its own first, so the copy assignment has to replace them
        // and may find storage to reuse.
        other.Resize(count);
        other = array;
        array = std::move(other);
      }
    }
    ASSERT_TRUE(std::ranges::equal(array, expected)) << "step " << step;
  }
}

TYPED_TEST(ContainersOf, HashAgreesWithTheStandardMap) {
  ZUN::vHash<ZUN::vString, TypeParam> table;
  std::unordered_map<std::string, TypeParam> expected;
  for (int step = 0; step < 3000; ++step) {
    // With only 100 keys over 3000 steps, inserting a present key and removing an absent one both
    // happen often.
    const std::string key = std::to_string(this->Below(100));
    const TypeParam value = this->AnyText();
    switch (this->Below(4)) {
      // For a key already present both sides report false and keep the old value.
      case 0: ASSERT_EQ(table.Insert(key, value).inserted, expected.emplace(key, value).second); break;
      case 1: table[key] = expected[key] = value; break;
      case 2: ASSERT_EQ(table.Remove(key), expected.erase(key) == 1); break;
      default: {
        const auto& same = table;
        // Assigning the table to itself, and then a copy of it, must change nothing.
        table = same;
        table = decltype(table)(same);
      }
    }
    ASSERT_EQ(table.Count(), expected.size());
    // Equal counts together with every expected key being found rule out surplus entries in the
    // table.
    for (const auto& [name, text] : expected) ASSERT_TRUE(table.Find(name) && *table.Find(name) == text) << name;
  }
}

TEST(Array, GrowsByHalfAndKeepsStorageThatNearlyFits) {
  vArray<int> array;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 10; ++i) {
    array.Append(i);
    capacities.push_back(array.Capacity());
  }
  // A full array grows to its capacity plus half, rounded down, or to the count needed if that is
  // more. From 1 the half is 0, so the count decides and gives 2; then 2 gives 3, 3 gives 4, 4
  // gives 6, 6 gives 9 and 9 gives 13.
  EXPECT_THAT(capacities, ElementsAre(1, 2, 3, 4, 6, 6, 9, 9, 9, 13));

  // The source holds 10 elements. Storage for 20, twice the count, is kept; 21 is given up for
  // exactly 10, and 9 is too small.
  for (auto [before, after] : {std::pair{20u, 20u}, {21, 10}, {9, 10}}) {
    vArray<int> target;
    target.SetCapacity(before);
    target = array;
    EXPECT_EQ(target.Capacity(), after);
    EXPECT_EQ(target, array);
  }
}

TEST(Array, AnswersFalseToNothingWithoutStorage) {
  vArray<int> array;
  // False here means that the array has no storage, not that memory ran out, so a caller resizing
  // to zero cannot take it for a failure. SetCapacity(0) answers true.
  EXPECT_FALSE(array.Resize(0));
  EXPECT_FALSE(array.InsertRange(array.End(), nullptr, nullptr));
  EXPECT_FALSE(vBlob().Resize(0));
  EXPECT_TRUE(array.SetCapacity(0));
}

TEST(Array, StaysAsItWasWhenItCannotGrow) {
  FailingAllocator allocator;
  vArray<uint64_t> array(&allocator);
  const uint64_t values[] = {1, 2, 3};
  array.AppendRange(values, 3);

  // The byte size is 2^32 + 8, which would wrap to 8 in 32 bits. The allocator still works at this
  // point, so the refusal must come from the size.
  EXPECT_FALSE(array.Resize((1u << 29) + 1)) << "4 GiB and 8 bytes";
  allocator.fails = true;
  EXPECT_FALSE(array.Append(4));
  EXPECT_FALSE(array.Insert(array.Data(), 4));
  EXPECT_FALSE(array.InsertRange(array.Data(), values, values + 3));
  EXPECT_FALSE(array.Resize(4));
  // Shrinking also needs a new block, and without one all three elements stay.
  EXPECT_FALSE(array.SetCapacity(1));
  EXPECT_THAT(array, ElementsAreArray(values));
  // The copy comes out empty because it draws on the source's allocator, which refuses.
  EXPECT_TRUE(vArray<uint64_t>(array).IsEmpty());
}

TEST(String, HasTwoEmptyFormsThatAreOneKey) {
  // Constructing from null gives a string without storage. Assigning null leaves a single
  // terminator, which Count includes, hence 0 and 1.
  ZUN::vString withoutStorage(nullptr), loneNul;
  loneNul = nullptr;
  EXPECT_EQ(withoutStorage.Count(), 0);
  EXPECT_EQ(loneNul.Count(), 1);
  EXPECT_STREQ(withoutStorage.GetString(), "");

  ZUN::vHash<ZUN::vString, int> table;
  EXPECT_TRUE(table.Insert(loneNul, 1).inserted);
  // Both forms must hash alike and compare equal, or the table would hold two entries for one
  // name. The first value, 1, stays.
  EXPECT_FALSE(table.Insert(withoutStorage, 2).inserted);
  EXPECT_EQ(table[""], 1);
}

TEST(String, TakesPiecesOfItself) {
  ZUN::vString text = "abcdef";
  // The view points into the string being assigned, so its characters must be moved or copied
  // before the storage is overwritten or released.
  text = text.View().substr(2);
  text += text;
  EXPECT_EQ(text, "cdefcdef");
}

TEST(Hash, KeepsInsertionOrderButFillsHolesFromTheEnd) {
  ZUN::vHash<uint32_t, int> table(3);
  // A requested size of 3 is rounded up to 4 buckets, and the fifth entry below doubles them to 8.
  EXPECT_EQ(table.BucketCount(), 4);
  for (uint32_t key : {40, 8, 16, 3, 24}) EXPECT_EQ(table[key], 0);
  EXPECT_EQ(table.BucketCount(), 8);
  EXPECT_THAT(KeysOf(table), ElementsAre(40, 8, 16, 3, 24));

  // The last entry, 24, moves into the place of 8; the others stay where they were.
  table.Remove(8);
  EXPECT_THAT(KeysOf(table), ElementsAre(40, 24, 16, 3));
  table.Clear();
  EXPECT_FALSE(table.Contains(40));
  table[1] = 1;
  EXPECT_THAT(KeysOf(table), ElementsAre(1));
}

TEST(Hash, StaysAsItWasWhenANameCannotBeCopied) {
  struct NoMemory : ZUN::vAllocator {
    void* Allocate(size_t, size_t) override { return nullptr; }
    void Free(void*) override {}
  } noMemory;
  // Room for 8 entries is taken while memory is available, so the failure below concerns the copy
  // of the name and not the table's growth.
  ZUN::vHash<ZUN::vString, int> table(8);
  table["kept"] = 1;
  ZUN::SetDefaultAllocator(&noMemory);
  const bool isInserted = table.Insert("lost", 2).inserted;
  // Must come before the checks, which may allocate, and before noMemory goes out of scope.
  ZUN::SetDefaultAllocator(nullptr);

  EXPECT_FALSE(isInserted);
  EXPECT_EQ(table.Count(), 1);
  EXPECT_TRUE(table.Remove("kept"));
}

TEST(MurmurHash3, GivesThePublishedValues) {
  EXPECT_EQ(ZUN::HashName(""), 0u);
  EXPECT_EQ(ZUN::HashName("hello"), 0x248BFA47u);
  // With no input only the seed is mixed: seed 0 stays 0, as for the empty name above, while seed
  // 1 does not.
  EXPECT_EQ(ZUN::MurmurHash3_x86_32("", 0, 1), 0x514E28B7u);
  EXPECT_EQ(ZUN::HashName("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
  EXPECT_EQ(ZUN::MurmurHash3_x86_64("The quick brown fox jumps over the lazy dog", 43, 0), 0xECEE2C672F1583C3u);
}

TEST(UInt128, CarriesAndOrdersAcrossItsWords) {
  ZUN::vUInt128 number = ZUN::vUInt128::Mask(64);
  // The mask is 2^64 - 1. The postfix increment returns that old value, while number itself
  // carries into the high word.
  EXPECT_LT(number++, (ZUN::vUInt128{1, 0} << 64));
  EXPECT_EQ(number, (ZUN::vUInt128{.low = 0, .high = 1}));
}

TEST(Utf8, FindsTheFirstByteThatBeginsNoSequenceOrEndsOneEarly) {
  const struct {
    std::string_view text;
    // The index of the byte where the bad sequence begins, not of the byte that breaks it:
    // "a\xE2\x82z" gives 1 although the z stands at 3.
    std::optional<size_t> stray;
  } kCases[] = {
      {"plain", std::nullopt},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},  // two, three and four bytes
      {"caf\xE9 au lait", 3},                                        // ISO-8859-1
      {"\xC0\x80", 0},                                               // a long form of NUL
      {"ab\xED\xA0\x80", 2},                                         // a surrogate
      {"\xF4\x90\x80\x80", 0},                                       // past U+10FFFF
      {"a\xE2\x82", 1},                                               // cut off at the end
      {"a\xE2\x82z", 1},                                              // cut off by ASCII
      {"\x80", 0},                                                    // a follower without a lead
  };
  for (const auto& [text, stray] : kCases) EXPECT_EQ(ZUN::FindNonUtf8(text), stray) << text;
}

TEST(KeySort, OrdersAsAStableSortWhicheverBytesDiffer) {
  struct Entry {
    ZUN::vUInt128 key;
    // The position at which the entry was added. It takes no part in the order, but the comparison
    // of results then shows whether ties kept their order.
    uint32_t pushed = 0;
    bool operator==(const Entry&) const = default;
  };
  struct Case {
    const char* name;
    size_t count;
    ZUN::vUInt128 varying;  // the bits that differ between keys
    uint64_t fixedWhereHighIsOdd = 0;  // low bits that agree among the keys of an odd high word only
  };
  const Case cases[] = {
      {"every bit", 5000, ~ZUN::vUInt128{}},
      {"the high word only", 3000, {0, ~uint64_t{0}}},
      {"a few bytes of both words, with many ties", 4000, {0x00FF0000000000F0, 0x0300000000000000}},
      {"one bit", 1000, {0, uint64_t{1} << 63}},
      {"no bit", 500, {}},
      {"a single entry", 1, ~ZUN::vUInt128{}},
      {"bytes that tell apart only some parts", 3000, {0x0000FFFF00000000, 1}, 0x0000FF0000000000},
  };
  std::mt19937_64 random(7);
  // Shared by all cases, so a sort also meets a scratch buffer left over from one of another size.
  std::vector<Entry> scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> entries(c.count);
    const ZUN::vUInt128 base{0x0123456789ABCDEF, 0xFEDCBA9876543210};
    for (uint32_t i = 0; i < c.count; ++i) {
      const ZUN::vUInt128 bits{random(), random()};
      // Bits outside varying come from base and are the same in all keys. In the case "one bit"
      // the 1000 entries therefore have at most two distinct keys.
      entries[i] = {{(base.low & ~c.varying.low) | (bits.low & c.varying.low),
                     (base.high & ~c.varying.high) | (bits.high & c.varying.high)},
                    i};
      // In the last case about half the keys have an odd high word, and these agree in one of the
      // two varying bytes of the low word. That byte orders one half of the entries and says
      // nothing about the other.
      if (entries[i].key.high % 2 == 1)
        entries[i].key.low = (entries[i].key.low & ~c.fixedWhereHighIsOdd) | (base.low & c.fixedWhereHighIsOdd);
    }
    std::vector<Entry> expected = entries;
    std::ranges::stable_sort(expected, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    ASSERT_TRUE(ZUN::SortByKeyBytes(entries, scratch));
    EXPECT_EQ(entries, expected);
  }
}

TEST(KeySort, RepeatsTheLastOrderOnlyForTheSameKeysInTheSameOrder) {
  struct Entry {
    ZUN::vUInt128 key;
    uint32_t sequence = 0;
    uint32_t frame = 0;  // that the entries of a repeated sort are this call's, not the last one's
    bool operator==(const Entry&) const = default;
  };
  std::mt19937_64 random(11);
  std::vector<ZUN::vUInt128> keys(3000);
  for (ZUN::vUInt128& key : keys) key = {random() & 0x00FF00FF000000FF, random() & 0xFF};
  // Keeps the last order from call to call, so the calls below depend on the ones before them.
  ZUN::vRepeatedKeySort<Entry> sort;
  const auto sortsAsAStableSort = [&](uint32_t frame) {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], i, frame});
    // Told of the keys as they are added in some frames, not in others, where it compares the entries.
    std::vector<uint32_t> positions;
    // Frames 3, 6 and 9 go without Add, so the sort has to find out from the entries themselves
    // whether the keys are unchanged.
    if (frame % 3 != 0)
      for (const Entry& entry : entries) positions.push_back(sort.Add(entry.key));
    std::vector<Entry> expected = entries;
    std::ranges::stable_sort(expected, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // Returns whether it walks the entries through the last order, rather than put them in order.
    const auto sorted = sort.Sort(entries);
    EXPECT_TRUE(sorted.isSorted);
    std::vector<Entry> walked = entries;
    // When an order is returned the entries have not been moved, and each number in it is the
    // index of the entry that belongs at that place.
    if (!sorted.order.empty()) {
      walked.clear();
      for (const uint32_t place : sorted.order) walked.push_back(entries.at(place));
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(sorted.isTold, !sorted.order.empty() && !positions.empty());
    if (sorted.isTold) {
      // positions holds, for each key in the order of adding, the place Add foretold. As the
      // entries were not moved, entries[place] is the entry that was added with that key.
      for (size_t place = 0; place < entries.size(); ++place)
        EXPECT_EQ(expected.at(positions[place]), entries[place]) << "where Add said the entry would stand";
    }
    return !sorted.order.empty();
  };
  // The number decides whether a frame tells its keys, so adding or dropping a call changes what
  // the later ones cover.
  uint32_t frame = 0;
  EXPECT_FALSE(sortsAsAStableSort(++frame));
  EXPECT_TRUE(sortsAsAStableSort(++frame)) << "the same keys in the same order are walked through the last order";
  {
    SCOPED_TRACE("the same keys in another order");
    std::swap(keys[10], keys[2000]);
    EXPECT_FALSE(sortsAsAStableSort(++frame));
  }
  {
    SCOPED_TRACE("the last key changed");
    // Every key but the last still matches, so the mismatch shows up only at the very end of the
    // comparison.
    keys.back() = {0, 0};
    EXPECT_FALSE(sortsAsAStableSort(++frame));
  }
  {
    SCOPED_TRACE("fewer keys, then more");
    keys.pop_back();
    EXPECT_FALSE(sortsAsAStableSort(++frame));
    // The count is back at 3000, but the last sort had 2999 keys, so its order cannot serve.
    keys.push_back(keys.front());
    EXPECT_FALSE(sortsAsAStableSort(++frame));
    EXPECT_TRUE(sortsAsAStableSort(++frame));
    EXPECT_TRUE(sortsAsAStableSort(++frame));
    // This is frame 9, so the repeat is recognised by comparing the entries alone.
    EXPECT_TRUE(sortsAsAStableSort(++frame)) << "nor told of the keys";
  }
}

TEST(FrameAllocator, AlignsSpillsOverAndReusesItsPages) {
  ZUN::vFrameAllocator allocator(256, 16);
  const auto fill = [&] {
    std::vector<uint8_t*> blocks;
    // Aligned to 32 from offset 0, the first two blocks end at 232, so 100 more do not fit in 256
    // bytes, and 1000 exceed that by themselves.
    for (size_t size : {3, 200, 100, 1000, 1}) {
      blocks.push_back(static_cast<uint8_t*>(allocator.Allocate(size, 32)));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 32, 0);
      std::memset(blocks.back(), static_cast<int>(blocks.size()), size);
    }
    // The blocks are checked after all have been written, so a later block overlapping the start
    // of an earlier one would show.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(*blocks[i], i + 1);
    return blocks;
  };
  const std::vector<uint8_t*> firstFrame = fill();
  allocator.Reset();
  // After Reset the same requests must give the same addresses in the same order.
  EXPECT_EQ(fill(), firstFrame);
}

}  // namespace
