#pragma once

#include <memory>

#include "PassTest.h"
#include "graphics/simulated/vSimulatedHeadset.h"
#include "graphics/vRasterizerManager.h"

namespace test {

/// A head camera (0) with a left (1) and a right (2) eye, and a simulated headset whose eyes are 0.5 apart. All see 90
/// degrees, from 1 to 100. A thing at the distance 2 is therefore 4 of the 64 pixels further right for the left eye.
class HeadsetTest : public PassTest {
 protected:
  using Matrix = ZUN::vMatrix44d;
  using Columns = std::pair<int, int>;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PassTest::SetUp());
    Connect({.eyeDistance = 0.5});
    ComputePerspectiveMatrix(m_projection, 2 * std::atan(1.0), 1, 1, 100);
    Camera().SetViewAndProjMatrix(Matrix::kIdentity, m_projection);
    Camera().SetUnjitteredProjMatrix(m_projection);
    AddChild(vCamera::E3DStereoType::Left, 0);
    AddChild(vCamera::E3DStereoType::Right, 0);
  }

  void TearDown() override {
    vHeadsetDriver::Connect(nullptr);
    vRasterizerManager::s_SLIVR = 0;
    PassTest::TearDown();
  }

  void Connect(const vSimulatedHeadset::Desc& desc) {
    vHeadsetDriver::Connect(m_headset = std::make_shared<vSimulatedHeadset>(desc));
  }

  vCamera& AddChild(vCamera::E3DStereoType type, uint32_t parent) {
    vCamera& camera = AddCamera();
    camera.CopyViewFrom(&Camera(), false);
    camera.SetStereoType(type);
    camera.SetFatherIndex(parent);
    return camera;
  }

  /// For the head, it covers the columns 24 to 40.
  void AddSquare(const Material& material) { AddQuad(material, {-0.5f, -0.5f, 0.5f, 0.5f, -2}); }

  /// Where the colour begins and ends in the middle row.
  static Columns Extent(const Picture& picture, Pixel color = pixels::kRed) {
    Columns columns(-1, -1);
    for (uint32_t x = 0; x < picture.Width(); ++x) {
      if (picture.At(x, picture.Height() / 2) != color) continue;
      if (columns.first < 0) columns.first = static_cast<int>(x);
      columns.second = static_cast<int>(x + 1);
    }
    return columns;
  }

  /// The scene, into both slices of "Eyes" at once.
  static std::string BothEyes(const std::string& keys = R"("CameraIndex": 0)") {
    return Pass("RenderSceneGraph", keys + R"(, "Filters": ["A"], "RenderTargets": ["Eyes"],
                                             "MultiviewSliceCount": 2, "ClearColor": [0, 0, 0, 1])");
  }
  static std::string EyeSlices() { return Target("Eyes", R"("Depth": 2)"); }
  std::vector<Columns> EyeExtents() { return {Extent(ReadTarget("Eyes", 0)), Extent(ReadTarget("Eyes", 1))}; }

  std::shared_ptr<vSimulatedHeadset> m_headset;
  Matrix m_projection;
};

}  // namespace test
