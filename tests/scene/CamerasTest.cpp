/*
 * Checks the geometry of vCamera and of the shadow cameras that vShadowCamera derives from a
 * light, a viewer and the options, without rendering anything. The tests compare corners, split
 * distances and projected points with values that can be worked out by hand. ComputeCamera takes
 * its input from the fixture's light, options and parameters and also writes results back into the
 * options, so those are read only after the call.
 */
#include <cfloat>

#include "scene/vRenderingOptions.h"
#include "scene/vShadowCamera.h"
#include "support/MathMatchers.h"

namespace {

using test::IsNear;
using ZUN::vMatrix44d;
using ZUN::vVec3d;
using Shadow = vLight::EShadowType;
using Split = vCamera::ESplitMethod;

vVec3d Project(const vCamera& camera, const vVec3d& point) {
  // The division by w is what makes the result comparable with the -1 to 1 cube for perspective
  // cameras; for orthographic ones w is 1.
  const ZUN::vVec4d clip = camera.GetViewProjMatrix().Transform({point, 1});
  return clip.XYZ() / clip.w;
}

ZUN::vRefPtr<vCamera> MakeCamera(const vVec3d& eye, const vVec3d& target) {
  vMatrix44d projection;
  // The near distance of 1 enters the split distances expected below, while the far distance of
  // 100 is cut short there by a maximum.
  ComputePerspectiveMatrix(projection, 0.9, 1.5, 1, 100);
  ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
  camera->SetViewAndProjMatrix(ComputeLookAtMatrix(eye, target, vVec3d::kAxisZ), projection);
  return camera;
}

TEST(Camera, FrustumCornersProjectOntoTheCornersOfClipSpace) {
  const auto camera = MakeCamera({5, 6, 7}, {5, 16, 7});
  EXPECT_TRUE(IsNear(camera->GetPosition(), {5, 6, 7}));
  EXPECT_TRUE(IsNear(camera->GetDirection(), vVec3d::kAxisY));

  vMatrix44d offCentre = camera->GetProjMatrix();
  // Shifts the projection sideways, so that corners computed from a symmetric field of view would
  // be wrong.
  offCentre(2, 0) = 0.3;
  for (const vMatrix44d& projection : {offCentre, ComputeOrthoMatrix(-1, 3, -2, 5, 1, 50)}) {
    camera->SetProjMatrix(projection);
    vCamera::Corners corners;
    camera->ComputeFrustumPointsInWorldSpace(corners);
    for (int i = 0; i < 8; ++i) {
      // Each group of four goes round its rectangle: (-1, -1), (-1, 1), (1, 1), (1, -1). Corners 0
      // to 3 are near and 4 to 7 are far.
      const vVec3d expected(i & 2 ? 1 : -1, (i + 1) & 2 ? 1 : -1, i & 4 ? 1 : -1);
      EXPECT_TRUE(IsNear(Project(*camera, corners[i].XYZ()), expected)) << "corner " << i;
    }
  }
}

TEST(Camera, SlicesFollowTheSplitMethodUpToTheMaximumDistance) {
  const auto camera = MakeCamera({0, 0, 0}, {0, 1, 0});
  const auto endOf = [&](uint32_t slice, Split method) {
    vCamera::Corners corners;
    const float end = camera->ComputeFrustumSplitPointsInWorldSpace(corners, slice, 2, method, 0.25f, {10}, 49);
    // The camera sits at the origin and looks along y, so the y of a far corner is the distance at
    // which the slice ends.
    EXPECT_NEAR(corners[4].y, end, 1e-4);
    return end;
  };
  // With two slices from 1 to 49, the uniform end is 1 + 48 / 2 = 25 and the logarithmic one is
  // sqrt(1 * 49) = 7. Blending takes a quarter of the latter: 0.75 * 25 + 0.25 * 7 = 20.5. An
  // explicit distance counts from the near plane, so 10 gives 11. The last slice ends at the
  // maximum for every method.
  for (auto [method, end] : {std::pair{Split::Uniform, 25.0f}, {Split::Logarithmic, 7}, {Split::Blended, 20.5f}, {Split::Explicit, 11}}) {
    EXPECT_FLOAT_EQ(endOf(0, method), end);
    EXPECT_FLOAT_EQ(endOf(1, method), 49);
  }
  camera->SetProjMatrix(ComputeOrthoMatrix(-1, 1, -1, 1, 1, 100));
  EXPECT_FLOAT_EQ(endOf(0, Split::Logarithmic), 25) << "orthographic slices are always uniform";
}

TEST(Camera, CopiesAViewWithItsOffsetButNotTheProjectionType) {
  const auto source = MakeCamera({1, 2, 3}, {0, 0, 0});
  const ZUN::vRefPtr<vCamera> copy = vCamera::CreateInstance();
  const vMatrix44d ownScreen = copy->GetScreenSpaceOffsetMatrix();
  copy->SetViewOffsetMatrix(vMatrix44d::Translation({1, 2, 3}));
  copy->CopyViewFrom(source.Get(), true);

  // The copy's offset moves the origin to (1, 2, 3), where the source's eye is, so the view matrix
  // takes it to zero. The combined view and projection matrix leaves the offset out and equals the
  // source's.
  EXPECT_TRUE(IsNear(copy->GetViewMatrix().TransformPoint({0, 0, 0}), {0, 0, 0}));
  EXPECT_EQ(copy->GetViewProjMatrix(), source->GetViewProjMatrix());
  EXPECT_EQ(copy->GetProjectionType(), vCamera::EProjectionType::Unknown);
  EXPECT_TRUE(IsNear(copy->GetScreenSpaceOffsetMatrix(), ownScreen));
}

class ShadowCamera : public testing::Test {
 protected:
  void MakeSun(Shadow type) { vLight::DirectionalLight(m_light, {1, 2, -3}, {}, 1, type, {}, 0); }
  vShadowCamera::ShadowCameraInfo Compute() {
    // Given no camera to fill, ComputeCamera returns a new one that the result alone owns.
    return vShadowCamera::ComputeCamera(m_light, *m_viewer, m_options, m_parameters, nullptr);
  }

  vLight m_light;
  ZUN::vRefPtr<vCamera> m_viewer = MakeCamera({0, -20, 5}, {0, 0, 0});
  vRenderingOptions m_options;
  vShadowCamera::ShadowParameters m_parameters = {.sceneRadius = 10, .resolution = 1024};
};

TEST_F(ShadowCamera, OfASunEnclosesTheSceneSphereOrBox) {
  MakeSun(Shadow::Map);
  const auto sphere = Compute();
  EXPECT_EQ(sphere.camera->GetReferenceCount(), 1);
  // The sphere's radius of 10 grows by 0.1 on either side. The distances are measured from the
  // scene's centre, hence the negative near.
  EXPECT_NEAR(sphere.nearDistance, -10.1, 1e-9);
  EXPECT_NEAR(sphere.farDistance, 10.1, 1e-9);
  EXPECT_TRUE(IsNear(sphere.camera->GetDirection(), vVec3d(1, 2, -3).Normalized()));
  EXPECT_TRUE(sphere.camera->GetFrustumForCulling().Intersects({0, 0, 10}, 0));
  EXPECT_FALSE(sphere.camera->GetFrustumForCulling().Intersects({0, 0, 20}, 0));

  vLight::DirectionalLight(m_light, {0, 0, -1}, {}, 1, Shadow::Map, {}, 0);
  m_options.useSceneBox = true;
  m_options.sceneBoxMin = {1, 2, 3};
  m_options.sceneBoxMax = {5, 8, 13};
  // The sun shines straight down, so the top of the box is nearest to it and its upper corner
  // lands on the near plane, at -1.
  EXPECT_TRUE(IsNear(Project(*Compute().camera, m_options.sceneBoxMax), {1, 1, -1}));
  // Half of the box's extent in y, (8 - 2) / 2.
  EXPECT_EQ(m_options.shadowExtentTop, 3);
}

TEST_F(ShadowCamera, OfACascadeHoldsItsSliceOfTheView) {
  MakeSun(Shadow::Cascaded);
  // A map fitted to a scene this large would leave the view's slices far below the reach of 0.5
  // that is asked for.
  m_parameters.sceneRadius = 500;
  m_parameters.cascadeCount = 3;
  m_options.maxShadowDistance = 61;
  for (bool stabilize : {false, true}) {
    m_options.stabilizeCascades = stabilize;
    for (uint32_t cascade = 0; cascade < 3; ++cascade) {
      m_parameters.cascadeIndex = cascade;
      const auto shadow = Compute();
      // The view from 1 to 61 is cut into three slices of 20, which end at 21, 41 and 61.
      EXPECT_FLOAT_EQ(m_options.cascadeFarDistances[cascade], 21 + 20 * cascade);

      vCamera::Corners corners;
      m_viewer->ComputeFrustumSplitPointsInWorldSpace(corners, cascade, 3, Split::Uniform, 0, {}, 61);
      double reach = 0;
      for (const ZUN::vVec4d& corner : corners) {
        const vVec3d projected = Project(*shadow.camera, corner.XYZ());
        reach = std::max({reach, std::abs(projected.x), std::abs(projected.y)});
      }
      // Clip space is 2 wide, so 2 / resolution is one texel, the most by which a corner may
      // overshoot.
      EXPECT_LE(reach, 1 + 2.0 / m_parameters.resolution);
      EXPECT_GT(reach, 0.5) << "the map is not fitted to the slice";
    }
  }
}

TEST_F(ShadowCamera, WidensACascadesDepthAndTakesNoCascadesAsOne) {
  MakeSun(Shadow::Cascaded);
  m_parameters.cascadeCount = 0;
  m_options.cascadeFitMode = vRenderingOptions::CascadeFitMode::Cascade;
  const auto fitted = Compute();
  m_options.cascadeFitMode = vRenderingOptions::CascadeFitMode::WidenedCascade;
  // A fraction of the cascade's depth that is added at both ends: a depth of 40 would gain 10 in
  // front and 10 behind.
  m_options.cascadeDepthExtensions[0] = 0.25f;
  const auto widened = Compute();

  const double depth = fitted.farDistance - fitted.nearDistance;
  ASSERT_GT(depth, 0);
  EXPECT_NEAR(widened.nearDistance, fitted.nearDistance - depth / 4, 1e-9);
  EXPECT_NEAR(widened.farDistance, fitted.farDistance + depth / 4, 1e-9);
}

TEST_F(ShadowCamera, OfSpotAndPointLightsLooksOutFromTheLight) {
  vLight::SpotLight(m_light, {0, 0, 5}, {0, 0, 1}, {}, 1, 0.1f, M_PI / 4, true, Shadow::Map, {});
  const auto spot = Compute();
  EXPECT_EQ(spot.nearDistance, 1);
  // The light is 5 from the centre of a scene with radius 10, and the margin of 0.1 is added.
  EXPECT_NEAR(spot.farDistance, 15.1, 1e-9);
  // From a height of 5, the point 5 to the side is 45 degrees off the axis, which is the cone's
  // angle, so it falls on the map's edge.
  EXPECT_NEAR(Project(*spot.camera, {0, 5, 0}).y, 1, 1e-6);

  vLight::PointLight(m_light, {0, 0, 5}, {}, 1, true, Shadow::Map, {});
  for (uint32_t face = 0; face < 6; ++face) {
    m_parameters.faceIndex = face;
    vVec3d axis;
    // Faces come in pairs per axis, the positive one first: face 2 is +y and face 5 is -z.
    axis[face / 2] = face % 2 ? -1 : 1;
    EXPECT_TRUE(IsNear(Compute().camera->GetDirection(), axis));
  }
}

TEST_F(ShadowCamera, IsLeftAloneWhenThereIsNothingToCompute) {
  MakeSun(Shadow::Cascaded);
  using Parameters = vShadowCamera::ShadowParameters;
  // A scene without size, more than eight cascades, and an index equal to the count each leave the
  // far distance at 0 and the projection at the identity.
  for (const Parameters& parameters : {Parameters{.sceneRadius = 0}, Parameters{.sceneRadius = 1, .cascadeCount = 9},
                                       Parameters{.sceneRadius = 1, .cascadeCount = 8, .cascadeIndex = 8}}) {
    m_parameters = parameters;
    EXPECT_EQ(Compute().farDistance, 0);
    EXPECT_EQ(Compute().camera->GetProjMatrix(), vMatrix44d::kIdentity);
  }
  m_parameters = {.sceneRadius = 1};
  // The parameters are valid now, so the result comes from the light's type: a sphere light gets
  // an unbounded far distance.
  vLight::SphereLight(m_light, {}, 1, {}, 1, Shadow::Map, {});
  EXPECT_EQ(Compute().farDistance, FLT_MAX);
}

}  // namespace
