// cubes [COUNT]: the time of a whole frame of many small parts, drawn as a host would draw them.

#include "CubeScene.h"
#include "FlatScene.h"

namespace {

constexpr const char* kLayers = R"({"Main": [
  {"Action": "RenderSceneGraph", "Name": "Opaque", "Filters": ["Opaque"], "Sort": "StateSort",
   "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1}
]})";

}  // namespace

int main(int argc, char** argv) {
  const auto engine = flat::StartEngine(VRENDER_SOURCE_DIR);
  if (!engine) return EXIT_FAILURE;

  const int count = cubes::Count(argc, argv);
  vPrimitive cube = flat::MakePrimitive(cubes::kCorners, cubes::kIndices);
  const ZUN::vSmartPtr<vNullCS> cullingSystem = vNullCS::CreateInstance();
  const std::vector<vNode3D::Ptr> nodes = flat::MakeNodes(count, cube);
  for (const vNode3D::Ptr& node : nodes) cullingSystem->AddNode3D(node.Get());
  const vRenderRequest request = flat::MakeRequest(*cullingSystem, kLayers);

  const double milliseconds = cubes::MedianMilliseconds([&](int frame) {
    for (int i = 0; i < count; ++i) nodes[i]->SetWorldTransform(cubes::World(i, count, frame));
    flat::DrawFrame(request);
  });
  cubes::Report("vrender", count, milliseconds, flat::ReadPicture(request));
}
