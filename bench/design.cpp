// design [--costs] [COUNT]: the time of a whole frame of a design scene (DesignScene.h), drawn as a host would draw it.
// scripts/bench-design runs it in turns with its bare Vulkan loop, design-floor.
//   --costs  also prints what the engine itself spends on a steady frame, in all and for each draw, and what building
//            and preparing each mesh took.

#include <chrono>
#include <ctime>
#include <deque>
#include <string_view>

#include "DesignScene.h"
#include "FlatScene.h"

namespace {

// The one layer draws straight into the back buffer and clears its colour and depth first, so no
// frame depends on the one before it.
constexpr const char* kLayers = R"({"Main": [
  {"Action": "RenderSceneGraph", "Name": "Opaque", "Filters": ["Opaque"], "Sort": "StateSort",
   "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1}
]})";

struct Options {
  int count = design::kDefaultNodes;
  bool costs = false;
};

Options ReadOptions(int argc, char** argv) {
  Options options{.count = design::NodeCount(argc, argv)};
  for (const std::string_view argument : std::span(argv + 1, argv + argc)) options.costs |= argument == "--costs";
  return options;
}

// The static_cast checks nothing, so `effect` must name a resource that the manager really keeps
// as a vEffect.
ZUN::vSmartPtr<vMaterial> MakeMaterial(const char* effect, int color) {
  ZUN::vSmartPtr<vMaterial> material =
      vMaterial::CreateInstance(static_cast<vEffect*>(vResourceManager::GetInstance()->Get("Effect", effect)));
  const auto [red, green, blue, alpha] = design::Color(color);
  material->SetParameterFloat4("Color", {red, green, blue, alpha});
  return material;
}

// `Index` and `format` must have the same width, since the locked memory is written as an array of
// `Index`. Narrowing is silent: an index of 65,536 would become 0 in 16 bits, so the caller picks
// the width by IndexWidthOf.
template <class Index>
void CopyIndices(vPrimitive& primitive, std::span<const uint32_t> indices, vIndexFormat::Type format) {
  const auto count = static_cast<uint32_t>(indices.size());
  primitive.CreateIndices(count, format);
  std::ranges::transform(indices, static_cast<Index*>(primitive.LockIndices(0, count)),
                         [](uint32_t index) { return static_cast<Index>(index); });
  primitive.UnlockIndices();
}

// Builds the mesh in host memory and copies it over. The look picks both the mesh and the vertex
// declaration, and the two must agree: the copy runs to the end of mesh.vertices and checks no
// bound. Prepare comes last, when vertices, indices, topology and count are set.
vPrimitive MakePrimitive(int node) {
  const design::Look look = design::LookOf(node);
  const design::Mesh mesh = design::MakeMesh(design::SubdivisionsOf(node), look);
  vPrimitive primitive;
  primitive.CreateVertices(mesh.vertexCount, look == design::Look::Flat ? vVertexDeclaration::Position()
                                                                        : vVertexDeclaration::PositionNormal());
  std::ranges::copy(mesh.vertices, static_cast<float*>(primitive.LockVertices(0, mesh.vertexCount)));
  primitive.UnlockVertices();
  if (design::IndexWidthOf(node) == design::IndexWidth::Bits16) {
    CopyIndices<uint16_t>(primitive, mesh.indices, vIndexFormat::UInt16);
  } else {
    CopyIndices<uint32_t>(primitive, mesh.indices, vIndexFormat::UInt32);
  }
  primitive.SetTopology(vGeometryTopology::Triangles);
  primitive.SetPrimitiveCount(static_cast<uint32_t>(mesh.indices.size()));
  primitive.Prepare();
  return primitive;
}

/// The scene's nodes, each with a geometry of its own; `meshes` keeps the primitives. With `timed`, returns the time
/// that building and preparing each mesh took, in microseconds; else 0.
double MakeNodes(int count, std::vector<vNode3D::Ptr>& nodes, std::deque<vPrimitive>& meshes, bool timed) {
  // One material for each look and colour, shared by the nodes that have both in common. They are
  // made before the clock exists, so the mesh times leave them out.
  std::vector<ZUN::vSmartPtr<vMaterial>> flat, lit;
  for (int color = 0; color < design::kColors; ++color) {
    flat.push_back(MakeMaterial("FlatColor", color));
    lit.push_back(MakeMaterial("LitColor", color));
  }
  bench::PartClock clock(timed);
  for (int i = 0; i < count; ++i) {
    // A deque does not move its elements when it grows at the end, so references to earlier
    // primitives stay valid; a vector would break them.
    vPrimitive& mesh = clock.Time([&]() -> vPrimitive& { return meshes.emplace_back(MakePrimitive(i)); });
    const auto& materials = design::LookOf(i) == design::Look::Flat ? flat : lit;
    vNode3D* node = nodes.emplace_back(vNode3D::CreateInstance()).Get();
    node->SetRenderable(flat::MakeGeometry(mesh, *materials[design::ColorOf(i)].Get()).Get());
    node->SetFilters(flat::kOpaque);
  }
  return clock.MeanMicroseconds(static_cast<size_t>(count));
}

// Keeps the order of the sixteen elements: m[4] starts the second group of four, m[12] the last.
ZUN::vMatrix44d ToMatrix(const design::Matrix& m) {
  return {{m[0], m[1], m[2], m[3]}, {m[4], m[5], m[6], m[7]}, {m[8], m[9], m[10], m[11]}, {m[12], m[13], m[14], m[15]}};
}

// Processor time of the calling thread, so time spent blocked or asleep does not count. For
// example, 2 s and 500,000 ns give 2000.5.
double ThreadMilliseconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) * 1e-6;
}

/// The time is the frame thread's: it includes the driver's recording of commands, and not their execution.
void ReportCosts(std::span<const vNode3D::Ptr> nodes, const vRenderRequest& request) {
  constexpr int kFrames = 10;
  const int count = static_cast<int>(nodes.size());
  std::vector<ZUN::vMatrix44d> transforms(count);
  double milliseconds = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    // Worked out before the clock is read, so that the scene's own arithmetic is not charged to
    // the engine.
    for (int i = 0; i < count; ++i) transforms[i] = ToMatrix(design::World(i, count, frame));
    const double start = ThreadMilliseconds();
    for (int i = 0; i < count; ++i) nodes[i]->SetWorldTransform(transforms[i]);
    flat::DrawFrame(request);
    milliseconds += ThreadMilliseconds() - start;
  }
  // With 50 ms over the ten frames and 1,000 nodes, this gives 5 ms for a frame and 5 us for a
  // draw, counting each node as one draw.
  milliseconds /= kFrames;
  std::printf("engine_ms=%.2f engine_us_per_draw=%.3f\n", milliseconds, milliseconds * 1e3 / count);
}

}  // namespace

int main(int argc, char** argv) {
  design::SinceStartMilliseconds();
  // Locals are destroyed in reverse order, so the engine, declared first, outlives the nodes, the
  // primitives and the request.
  const auto engine = flat::StartEngine(VRENDER_SOURCE_DIR);
  if (!engine) return EXIT_FAILURE;

  const Options options = ReadOptions(argc, argv);
  const int count = options.count;
  std::vector<vNode3D::Ptr> nodes;
  std::deque<vPrimitive> meshes;
  const double meshMicroseconds = MakeNodes(count, nodes, meshes, options.costs);
  const ZUN::vSmartPtr<vNullCS> cullingSystem = vNullCS::CreateInstance();
  for (const vNode3D::Ptr& node : nodes) cullingSystem->AddNode3D(node.Get());
  const vRenderRequest request = flat::MakeRequest(*cullingSystem, kLayers);

  // Here the frame includes the matrix arithmetic, unlike in ReportCosts, which works the matrices
  // out beforehand.
  const double milliseconds = design::MedianMilliseconds([&](int frame) {
    for (int i = 0; i < count; ++i) nodes[i]->SetWorldTransform(ToMatrix(design::World(i, count, frame)));
    flat::DrawFrame(request);
  });
  if (options.costs) {
    std::printf("mesh_us=%.2f\n", meshMicroseconds);
    ReportCosts(nodes, request);
  }
  const vCapturedImage picture = flat::ReadPicture(request);
  design::Report("vrender", count, milliseconds, picture.pixels);
}
