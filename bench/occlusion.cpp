// occlusion [COUNT]: the time of a frame of heavy parts, nine in ten of them behind a wall, with and without occlusion
// culling. Fails when the two pictures differ.

#include <numbers>

#include "CubeScene.h"
#include "FlatScene.h"
#include "host/OcclusionCS.h"

namespace {

using ZUN::vMatrix44d;
using ZUN::vVec3f;

constexpr const char* kResources = R"({"Resources": [
  {"Name": "Color", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "SizeReference": "BackBuffer", "Width": 1, "Height": 1},
  {"Name": "Depth", "Type": "RenderTarget", "Format": "D32_FLOAT", "SizeReference": "BackBuffer", "Width": 1, "Height": 1}
]})";
// The scene goes to targets of its own, because the Occlusion layer reads the depth just drawn;
// the Blit then brings the colour to the back buffer. Both measurements use these same layers, so
// only the culling system differs.
constexpr const char* kLayers = R"({"Main": [
  {"Action": "RenderSceneGraph", "Filters": ["Opaque"], "Sort": "StateSort", "RequireOcclusion": true,
   "RenderTargets": ["Color"], "DepthStencilTarget": "Depth", "ClearColor": [0, 0, 0, 1], "ClearZ": 1},
  {"Action": "Occlusion", "Mode": 1, "DepthLeft": "Depth"},
  {"Action": "Blit", "Src": "Color", "Dst": "BackBuffer"}
]})";

/// A ring of 1,000 triangles within the unit sphere.
vPrimitive MakeRing() {
  // 25 x 20 quads of two triangles give the 1,000, from 500 shared vertices.
  constexpr int kAround = 25, kAcross = 20;
  constexpr float kTurn = 2 * std::numbers::pi_v<float>;
  std::vector<vVec3f> positions;
  std::vector<uint16_t> indices;
  // Both indices wrap, so the last row joins the first: at(25, 3) is 3, and at(2, 20) is 40. The
  // largest result is 499.
  const auto at = [](int i, int j) { return static_cast<uint16_t>(i % kAround * kAcross + j % kAcross); };
  for (int i = 0; i < kAround; ++i) {
    for (int j = 0; j < kAcross; ++j) {
      const float around = kTurn * static_cast<float>(i) / kAround, across = kTurn * static_cast<float>(j) / kAcross;
      // From 0.4 to 1, with the farthest point at distance 1 from the centre, so the bounding
      // sphere of radius 1 in MakeNodes holds the whole ring.
      const float radius = 0.7f + 0.3f * std::cos(across);
      positions.emplace_back(radius * std::cos(around), radius * std::sin(around), 0.3f * std::sin(across));
      indices.insert(indices.end(),
                     {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return flat::MakePrimitive(positions, indices);
}

/// The parts of the cube grid, and a wall in front of its lower nine tenths.
std::vector<vNode3D::Ptr> MakeNodes(int count, vPrimitive& part, vPrimitive& cube) {
  std::vector<vNode3D::Ptr> nodes = flat::MakeNodes(count, part);
  for (int i = 0; i < count; ++i) {
    nodes[i]->SetBoundingSphere({.radius = 1});
    nodes[i]->SetWorldTransform(cubes::World(i, count, 0));
  }
  // The temporary vector goes, but the copied pointer keeps the wall alive. It sits after the
  // `count` parts, so nodes.size() ends as count + 1.
  vNode3D& wall = *nodes.emplace_back(flat::MakeNodes(1, cube).front());
  wall.SetBoundingSphere({.radius = std::numbers::sqrt3_v<float>});
  // For a cube from -1 to 1, the wall runs from -1 to 0.8 in height, nine tenths of 2, and from
  // -1.6 to -1.4 in depth.
  wall.SetWorldTransform(vMatrix44d::Scaling({1, 0.9, 0.1}).Then(vMatrix44d::Translation({0, -0.1, -1.5})));
  return nodes;
}

struct Measurement {
  double milliseconds = 0;
  vCapturedImage picture;
};

// Nothing moves between the frames, so the picture read after the timed ones shows the same scene
// as they did.
Measurement Measure(vNullCS& cullingSystem, const std::vector<vNode3D::Ptr>& nodes) {
  for (const vNode3D::Ptr& node : nodes) cullingSystem.AddNode3D(node.Get());
  const vRenderRequest request = flat::MakeRequest(cullingSystem, kLayers, kResources);
  const double milliseconds = cubes::MedianMilliseconds([&](int) { flat::DrawFrame(request); });
  return {milliseconds, flat::ReadPicture(request)};
}

}  // namespace

int main(int argc, char** argv) {
  const auto engine = flat::StartEngine(VRENDER_SOURCE_DIR);
  if (!engine) return EXIT_FAILURE;

  const int count = cubes::Count(argc, argv);
  vPrimitive ring = MakeRing(), cube = flat::MakePrimitive(cubes::kCorners, cubes::kIndices);
  const auto everything = ZUN::MakeSmartPtr<vNullCS>();
  const auto occlusion = ZUN::MakeSmartPtr<example::OcclusionCS>();
  const std::vector<vNode3D::Ptr> nodes = MakeNodes(count, ring, cube);

  // Measured from left to right, so GetDrawnCount below is read after the frames with occlusion.
  const Measurement plain = Measure(*everything, nodes), culled = Measure(*occlusion, nodes);
  // Two empty pictures would also be equal, so an empty one counts as a failure.
  const bool isSame = !plain.picture.pixels.empty() && plain.picture.pixels == culled.picture.pixels;
  std::printf("nodes=%zu drawn=%u unculled_ms=%.1f culled_ms=%.1f ratio=%.3f same_picture=%s\n", nodes.size(),
              occlusion->GetDrawnCount(), plain.milliseconds, culled.milliseconds,
              culled.milliseconds / plain.milliseconds, isSame ? "yes" : "no");
  return isSame ? EXIT_SUCCESS : EXIT_FAILURE;
}
