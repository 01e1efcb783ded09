#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PassTest.h"
#include "frame/vOcclusionSystem.h"
#include "frame/vPushContext.h"

namespace test {

/// A wall over the left half of the picture, at z = 0, and an occlusion context whose boxes belong to no drawn node.
/// Box i has node id i.
class OcclusionTest : public PassTest {
 protected:
  using Results = std::vector<uint8_t>;

  static constexpr ZUN::vVec3d kBehindWall{-0.5, 0, -0.5}, kBesideWall{0.5, 0, -0.5};

  /// Runs a function where a culling system would query.
  struct Hook : vCullingSystem {
    void Clear() override {}
    void Cull(vPushContext& context) const override { run(context); }

    std::function<void(vPushContext&)> run;
  };

  void SetUp() override {
    PassTest::SetUp();
    m_context = vOcclusionSystem::CreateContext();
    m_wall = AddQuad(FlatMaterial(pixels::kRed), kLeftHalf);
    const auto hook = ZUN::MakeSmartPtr<Hook>();
    hook->run = [this](vPushContext& frame) {
      frame.occlusionContext = m_context;
      m_duringCull();
    };
    m_request.scene->AddCullingSystem(hook.Get());
    SetOcclusionPass(R"("Mode": 1)");
  }

  void TearDown() override {
    vOcclusionSystem::DeleteContext(m_context);
    for (const vRenderMatrix::Handle matrix : m_matrices) vRenderMatrix::Delete(matrix);
    PassTest::TearDown();
  }

  /// Draws the scene into "Color" and "Depth", and from a second camera, if there is one, into "DepthRight".
  void SetOcclusionPass(const std::string& keys, uint32_t samples = 1) {
    const std::string scene = R"("Filters": ["A"], "RequireOcclusion": true, "ClearZ": 1, )";
    std::vector<std::string> passes = {
        Pass("RenderSceneGraph",
             scene + R"("RenderTargets": ["Color"], "DepthStencilTarget": "Depth", "ClearColor": [0, 0, 0, 1])")};
    if (m_request.cameras.Count() > 1)
      passes.push_back(Pass("RenderSceneGraph", scene + R"("DepthStencilTarget": "DepthRight", "CameraIndex": 1)"));
    passes.push_back(Pass("Occlusion", R"("DepthLeft": "Depth", )" + keys));
    passes.push_back(Pass(samples > 1 ? "Resolve" : "Blit", R"("Src": "Color", "Dst": "BackBuffer")"));

    const std::string color = R"("SampleCount": )" + std::to_string(samples);
    const std::string depth = color + R"(, "Format": "D32_FLOAT")";
    SetPasses(passes, Target("Color", color) + ", " + Target("Depth", depth) + ", " + Target("DepthRight", depth));
  }

  uint32_t AddBox(const ZUN::vVec3d& place, const ZUN::vVec3f& halfSize = {0.1f, 0.1f, 0.1f}) {
    const uint32_t index = m_ids.Count();
    m_ids.Append(index);
    m_matrices.Append(vRenderMatrix::Create(vRenderMatrix::kPersistent));
    vOcclusionSystem::SetAABB(m_context, index, {{}, {halfSize, 0}}, index);
    MoveBox(index, place);
    return index;
  }

  void MoveBox(uint32_t index, const ZUN::vVec3d& place) {
    vRenderMatrix::Set(m_matrices[index], ZUN::vMatrix44d::Translation(place));
    m_dirty.Set(index);
  }

  void Query() { vOcclusionSystem::QueryNodes(m_context, m_matrices, m_dirty, m_ids, nullptr, 0); }

  /// Empty before the first answer.
  Results GetResults() const {
    constexpr uint8_t kUntouched = 7;
    vArray<uint8_t> results;
    results.Resize(1000);
    std::ranges::fill(results, kUntouched);
    vOcclusionSystem::GetResults(m_context, results);
    return {results.begin(), std::ranges::find(results, kUntouched)};
  }

  /// The answers to one more frame, which is waited for.
  Results Ask() {
    Render();
    return GetResults();
  }

  vOcclusionContext* m_context = nullptr;
  vNode3D* m_wall = nullptr;
  std::function<void()> m_duringCull = [this] { Query(); };
  vArray<vRenderMatrix::Handle> m_matrices;
  ZUN::vSIMDArray<uint32_t, 4> m_ids;
  ZUN::vBitSet m_dirty;
};

}  // namespace test
