// The engine's containers against the standard ones.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/vArray.h"
#include "kernel/vHash.h"

namespace {

// Enough that the processor cannot learn the branches of a whole round by heart.
constexpr uint32_t kCount = 200'000;

// These overloads give both containers one name, so that the same benchmark template runs on
// either.
void Append(vArray<uint32_t>& array, uint32_t value) { array.Append(value); }
void Append(std::vector<uint32_t>& array, uint32_t value) { array.push_back(value); }

// Each round starts from an empty array with nothing reserved, so the time includes every
// reallocation on the way to kCount elements, and the release at the end.
template <class Array>
void Appending(benchmark::State& state) {
  for (auto _ : state) {
    Array array;
    for (uint32_t i = 0; i < kCount; ++i) Append(array, i);
    // Keeps the compiler from removing a fill whose result nobody reads.
    benchmark::DoNotOptimize(array);
  }
}
BENCHMARK(Appending<vArray<uint32_t>>);
BENCHMARK(Appending<std::vector<uint32_t>>);

void Clear(vArray<uint32_t>& array) { array.Clear(); }
void Clear(std::vector<uint32_t>& array) { array.clear(); }

/// Without the copies of growing, of which growing by half makes more than doubling does.
template <class Array>
void Refilling(benchmark::State& state) {
  // Lives outside the loop, so that later rounds reuse the storage which the first one grew;
  // std::vector keeps its capacity when cleared.
  Array array;
  for (auto _ : state) {
    Clear(array);
    for (uint32_t i = 0; i < kCount; ++i) Append(array, i);
    benchmark::DoNotOptimize(array);
  }
}
BENCHMARK(Refilling<vArray<uint32_t>>);
BENCHMARK(Refilling<std::vector<uint32_t>>);

// The sought type is separate from the key type, so that a table of vString can be asked for a
// std::string. The result is dereferenced untested: the key must be present.
template <class Key, class Sought>
uint32_t Find(const ZUN::vHash<Key, uint32_t>& table, const Sought& key) {
  return *table.Find(key);
}
template <class Key>
uint32_t Find(const std::unordered_map<Key, uint32_t>& table, const Key& key) {
  return table.find(key)->second;
}

template <class Key>
std::vector<Key> MakeKeys() {
  // Seeded by default, so every call gives the same keys and the tables compared get equal work.
  // The strings share their first 11 characters, so a comparison of two different keys has to read
  // past these.
  std::mt19937 random;
  std::vector<Key> keys(kCount);
  for (Key& key : keys) {
    if constexpr (std::is_integral_v<Key>)
      key = random();
    else
      key = "u_Parameter" + std::to_string(random());
  }
  return keys;
}

template <class Table, class Key>
void LookingUp(benchmark::State& state) {
  // Keys and table are built before the timed loop. A round then looks up all kCount keys in the
  // order of insertion, and each is found. A key drawn twice just sets its entry again.
  const std::vector<Key> keys = MakeKeys<Key>();
  Table table;
  for (const Key& key : keys) table[key] = 1;
  for (auto _ : state)
    for (const Key& key : keys) benchmark::DoNotOptimize(Find(table, key));
}
BENCHMARK(LookingUp<ZUN::vHash<uint32_t, uint32_t>, uint32_t>);
BENCHMARK(LookingUp<std::unordered_map<uint32_t, uint32_t>, uint32_t>);
BENCHMARK(LookingUp<ZUN::vHash<ZUN::vString, uint32_t>, std::string>);
BENCHMARK(LookingUp<std::unordered_map<std::string, uint32_t>, std::string>);

}  // namespace

BENCHMARK_MAIN();
