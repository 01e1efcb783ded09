// What a node costs to create, move and destroy, and how much memory it takes, in a small scene and a huge one.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "scene/vNode3D.h"

namespace {

size_t HeapBytes() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

void LifeOfANode(benchmark::State& state) {
  static const size_t s_heapWithoutNodes = HeapBytes();
  std::vector<vNode3D::Ptr> nodes(state.range());
  const auto create = [&] {
    for (vNode3D::Ptr& node : nodes) {
      node = vNode3D::CreateInstance();
      node->SetWorldTransform(ZUN::vMatrix44d::kIdentity);
    }
  };
  // One round untimed, so that both sizes find their memory mapped: the small one repeats often, the huge one hardly.
  create();
  for (vNode3D::Ptr& node : nodes) node = nullptr;

  for (auto _ : state) {
    create();
    for (vNode3D::Ptr& node : nodes) node->SetWorldTransform(ZUN::vMatrix44d::Translation({1, 2, 3}));
    state.PauseTiming();
    state.counters["bytes_per_node"] = static_cast<double>(HeapBytes() - s_heapWithoutNodes) / nodes.size();
    state.ResumeTiming();
    for (vNode3D::Ptr& node : nodes) node = nullptr;
  }
  using Counter = benchmark::Counter;
  state.counters["time_per_node"] = Counter(nodes.size(), Counter::kIsIterationInvariantRate | Counter::kInvert);
}
// The pools never shrink, so the small scene goes first.
BENCHMARK(LifeOfANode)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
