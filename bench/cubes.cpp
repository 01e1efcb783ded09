// cubes [--mesh-per-node] [--costs] [COUNT]: the time of a whole frame of many small parts, drawn as a host would draw
// them.
//   --mesh-per-node  gives every node a mesh of its own, its corners moved a little by a hash, so that no two meshes are
//                    equal and no two draws can be merged.
//   --costs          also prints what the engine itself spends on a steady frame (processor time and heap allocations),
//                    and on building and preparing each mesh of its own.

#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <new>
#include <string_view>

#include "CubeScene.h"
#include "FlatScene.h"
#include "kernel/vAllocator.h"
#include "kernel/vImmortal.h"

namespace {

constexpr const char* kLayers = R"({"Main": [
  {"Action": "RenderSceneGraph", "Name": "Opaque", "Filters": ["Opaque"], "Sort": "StateSort",
   "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1}
]})";

std::atomic<uint64_t> s_allocations = 0;

/// For the engine's own containers, which do not use `new`.
class CountingAllocator final : public ZUN::vAllocator {
 public:
  void* Allocate(size_t size, size_t alignment) override {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return m_heap.Allocate(size, alignment);
  }
  void Free(void* block) override { m_heap.Free(block); }

 private:
  ZUN::vMallocAllocator m_heap;
};

struct Options {
  int count = cubes::Count(0, nullptr);
  bool meshPerNode = false;
  bool costs = false;
};

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (const std::string_view argument : std::span(argv + 1, argv + argc)) {
    if (argument == "--mesh-per-node") {
      options.meshPerNode = true;
    } else if (argument == "--costs") {
      options.costs = true;
    } else {
      options.count = std::max(1, std::atoi(argument.data()));
    }
  }
  return options;
}

/// With `timed`, returns the time that building and preparing each mesh took, in microseconds; else 0.
double GiveOwnMeshes(std::span<const vNode3D::Ptr> nodes, std::deque<vPrimitive>& meshes, bool timed) {
  std::vector<ZUN::vSmartPtr<vMaterial>> materials;
  materials.reserve(cubes::kMaterials);
  for (int i = 0; i < cubes::kMaterials; ++i) materials.push_back(flat::MakeMaterial(cubes::Color(i)));
  bench::PartClock clock(timed);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto corners = cubes::JitteredCorners(static_cast<int>(i));
    vPrimitive& mesh =
        clock.Time([&]() -> vPrimitive& { return meshes.emplace_back(flat::MakePrimitive(corners, cubes::kIndices)); });
    nodes[i]->SetRenderable(flat::MakeGeometry(mesh, *materials[i % materials.size()].Get()).Get());
  }
  return clock.MeanMicroseconds(nodes.size());
}

double ThreadMilliseconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return time.tv_sec * 1e3 + time.tv_nsec * 1e-6;
}

/// The time is the frame thread's: it includes the driver's recording of commands, and not their execution.
void ReportCosts(std::span<const vNode3D::Ptr> nodes, const vRenderRequest& request) {
  constexpr int kFrames = 10;
  const int count = static_cast<int>(nodes.size());
  std::vector<ZUN::vMatrix44d> transforms(count);
  double milliseconds = 0;
  const uint64_t earlierAllocations = s_allocations;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int i = 0; i < count; ++i) transforms[i] = cubes::World(i, count, frame);
    const double start = ThreadMilliseconds();
    for (int i = 0; i < count; ++i) nodes[i]->SetWorldTransform(transforms[i]);
    flat::DrawFrame(request);
    milliseconds += ThreadMilliseconds() - start;
  }
  std::printf("engine_ms=%.2f allocations_per_frame=%.1f\n", milliseconds / kFrames,
              static_cast<double>(s_allocations - earlierAllocations) / kFrames);
}

}  // namespace

// These count for the engine too. The driver's own allocations go straight to malloc.
[[gnu::visibility("default"), gnu::noinline]] void* operator new(size_t size) {
  s_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(std::max<size_t>(size, 1))) return memory;
  throw std::bad_alloc();
}
[[gnu::visibility("default"), gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::visibility("default"), gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
  cubes::SinceStartMilliseconds();
  static ZUN::vImmortal<CountingAllocator> s_allocator;
  ZUN::SetDefaultAllocator(&*s_allocator);
  const auto engine = flat::StartEngine(VRENDER_SOURCE_DIR);
  if (!engine) return EXIT_FAILURE;

  const Options options = ReadOptions(argc, argv);
  const int count = options.count;
  vPrimitive cube = flat::MakePrimitive(cubes::kCorners, cubes::kIndices);
  std::deque<vPrimitive> ownMeshes;
  const ZUN::vSmartPtr<vNullCS> cullingSystem = vNullCS::CreateInstance();
  const std::vector<vNode3D::Ptr> nodes = flat::MakeNodes(count, cube);
  const double meshMicroseconds = options.meshPerNode ? GiveOwnMeshes(nodes, ownMeshes, options.costs) : 0;
  for (const vNode3D::Ptr& node : nodes) cullingSystem->AddNode3D(node.Get());
  const vRenderRequest request = flat::MakeRequest(*cullingSystem, kLayers);

  const double milliseconds = cubes::MedianMilliseconds([&](int frame) {
    for (int i = 0; i < count; ++i) nodes[i]->SetWorldTransform(cubes::World(i, count, frame));
    flat::DrawFrame(request);
  });
  if (options.costs) {
    if (options.meshPerNode) std::printf("mesh_us=%.2f\n", meshMicroseconds);
    ReportCosts(nodes, request);
  }
  cubes::Report("vrender", count, milliseconds, flat::ReadPicture(request));
}
