/*
 * Hashes a byte range with one shared mixing step, either over 4-byte blocks with a single 32-bit
 * state word, or over 16-byte blocks with four words, of which the first two form the 64-bit
 * result. Both absorb the whole blocks first, then fold in the zero-padded tail and the length,
 * and finish with Avalanche, which the wide hash runs between two calls of Spread. No state
 * outlives a call.
 */
#include "kernel/MurmurHash3.h"

#include <array>
#include <bit>
#include <cstring>

namespace ZUN {
namespace {

// Blocks are copied into words as they lie in memory, so another byte order would give other
// hashes for the same bytes.
static_assert(std::endian::native == std::endian::little);

/// The constants with which one 32-bit word of state takes in its share of a block.
struct Lane {
  uint32_t firstFactor;
  int inputRotation;
  uint32_t secondFactor;
  int stateRotation;
  uint32_t addend;

  uint32_t Scramble(uint32_t input) const { return std::rotl(input * firstFactor, inputRotation) * secondFactor; }
  uint32_t Absorb(uint32_t state, uint32_t input, uint32_t neighbour) const {
    return (std::rotl(state ^ Scramble(input), stateRotation) + neighbour) * 5 + addend;
  }
};

constexpr Lane kSingleLane = {0xcc9e2d51, 15, 0x1b873593, 13, 0xe6546b64};
constexpr std::array<Lane, 4> kWideLanes = {{{0x239b961b, 15, 0xab0e9789, 19, 0x561ccd1b},
                                             {0xab0e9789, 16, 0x38b34ae5, 17, 0x0bcaa747},
                                             {0x38b34ae5, 17, 0xa1e38b93, 15, 0x96cd1c35},
                                             {0xa1e38b93, 18, 0x239b961b, 13, 0x32ac3b17}}};

using WideState = std::array<uint32_t, kWideLanes.size()>;

uint32_t Avalanche(uint32_t h) {
  h = (h ^ (h >> 16)) * 0x85ebca6b;
  h = (h ^ (h >> 13)) * 0xc2b2ae35;
  return h ^ (h >> 16);
}

// The sum goes into state[0] first and from there into the others: {1, 2, 3, 4} becomes {10, 12,
// 13, 14}.
void Spread(WideState& state) {
  state[0] += state[1] + state[2] + state[3];
  for (size_t lane = 1; lane < state.size(); ++lane) state[lane] += state[0];
}

}  // namespace

uint32_t MurmurHash3_x86_32(const void* data, size_t length, uint32_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t state = seed;
  size_t left = length;
  for (uint32_t block; left >= sizeof block; left -= sizeof block, bytes += sizeof block) {
    std::memcpy(&block, bytes, sizeof block);
    state = kSingleLane.Absorb(state, block, 0);
  }
  // Reads the last 0 to 3 bytes backwards, so that the first ends up lowest, as in a block: 01 02
  // 03 gives 0x030201. Without a tail, Scramble(0) is 0 and changes nothing.
  uint32_t tail = 0;
  while (left > 0) tail = tail << 8 | bytes[--left];
  return Avalanche(state ^ kSingleLane.Scramble(tail) ^ static_cast<uint32_t>(length));
}

uint64_t MurmurHash3_x86_64(const void* data, size_t length, uint32_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  WideState state = {seed, seed, seed, seed};
  size_t left = length;
  for (WideState block; left >= sizeof block; left -= sizeof block, bytes += sizeof block) {
    std::memcpy(block.data(), bytes, sizeof block);
    // The order of the lanes matters: lanes 0 to 2 add a neighbour that this block has not touched
    // yet, but lane 3 adds the state[0] just updated.
    for (size_t lane = 0; lane < state.size(); ++lane)
      state[lane] = kWideLanes[lane].Absorb(state[lane], block[lane], state[(lane + 1) % state.size()]);
  }
  WideState tail = {};
  if (left > 0) std::memcpy(tail.data(), bytes, left);
  for (size_t lane = 0; lane < state.size(); ++lane)
    state[lane] ^= kWideLanes[lane].Scramble(tail[lane]) ^ static_cast<uint32_t>(length);
  Spread(state);
  for (uint32_t& word : state) word = Avalanche(word);
  Spread(state);
  return uint64_t{state[1]} << 32 | state[0];
}

}  // namespace ZUN
