// The pairs of ids that the host's comparison of two modules has proven alike: kept by id where each id of the one
// module pairs with one of the other, as honest modules give them, and in a set where it pairs with more.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "graphics/vulkan/spirv/FunctionMatch.h"

namespace {

using Pair = std::pair<uint32_t, uint32_t>;

constexpr uint32_t kBound = 8;
constexpr uint32_t kLargest = std::numeric_limits<uint32_t>::max();

struct Sequence {
  const char* name;
  std::vector<Pair> pairs;
};

TEST(IdPairsTest, TellsNewPairsAsASetOfThemDoes) {
  const Sequence sequences[] = {
      {"each id once", {{1, 5}, {2, 6}, {3, 3}, {0, 0}}},
      {"a pair again", {{1, 5}, {1, 5}, {2, 6}, {1, 5}}},
      {"an id with a second other", {{1, 5}, {1, 6}, {1, 5}, {1, 6}, {1, 7}}},
      {"the second other first again", {{4, 2}, {4, 3}, {4, 3}, {4, 2}}},
      {"ids past the bound", {{kBound, 1}, {kBound, 1}, {kBound + 1, 1}, {kLargest, 0}, {kLargest, 0}}},
      {"the largest other", {{2, kLargest}, {2, kLargest}, {2, 0}, {2, 0}, {3, 0}, {3, kLargest}, {3, kLargest}}},
  };
  for (const Sequence& sequence : sequences) {
    gfx::IdPairs pairs(kBound);
    std::set<Pair> expected;
    for (const Pair& pair : sequence.pairs) {
      EXPECT_EQ(pairs.Insert(pair.first, pair.second), expected.insert(pair).second)
          << sequence.name << ": " << pair.first << ", " << pair.second;
    }
  }
}

}  // namespace
