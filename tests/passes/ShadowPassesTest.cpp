/*
 * Checks the RenderShadowMap and DebugShadows passes by what they draw and by what they write into
 * the rendering options. The fixture sets up a viewer as camera 0 and a shadow camera as camera 1,
 * with one light and one box. A shadow test builds the light, then aims the shadow camera at it,
 * then renders: the aim is computed from the light as it is at that moment, so it must be repeated
 * after each change of light. The floor's shader turns the shadow map or the shadow constants into
 * colours that can be compared with numbers worked out here.
 */
#include <gmock/gmock.h>

#include "PassTest.h"
#include "kernel/vProfilerManager.h"
#include "scene/vShadowCamera.h"

namespace {

using namespace test::pixels;
using ZUN::vMatrix44d;
using ZUN::vVec3d;
using Shadow = vLight::EShadowType;

constexpr const char* kShadowConstants = R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Shadow</NAME>
  <UNIFORM><NAME>Passage</NAME><TYPE>mat4x4</TYPE><SEMANTIC>MultiShadowPassageMatrix</SEMANTIC></UNIFORM>
  <UNIFORM><NAME>Ends</NAME><TYPE>float4</TYPE><ARRAY_SIZE>2</ARRAY_SIZE><SEMANTIC>CascadedPlanes</SEMANTIC></UNIFORM>
  <UNIFORM><NAME>Light</NAME><TYPE>float4</TYPE><SEMANTIC>LightNearFarDirRadius</SEMANTIC></UNIFORM>
  <UNIFORM><NAME>Cloud</NAME><TYPE>int</TYPE><SEMANTIC>CloudShadow</SEMANTIC></UNIFORM>
</CONSTANT_BUFFER>)";

/// A floor at z = 0, seen from 20 above, and a box over it that only the shadow pass draws, into slice 1 of "Maps".
class ShadowPasses : public test::PassTest {
 protected:
  static constexpr double kHalfView = 8;
  static constexpr vVec3d kBoxHalfSize = {1, 1.5, 0.5};

  void SetUp() override {
    PassTest::SetUp();
    // The view moves the floor to z = -20, within the depth range of 1 to 41. The floor shaders
    // and the expected cascade end rely on these numbers.
    Camera().SetViewAndProjMatrix(vMatrix44d::Translation({0, 0, -20}),
                                  ComputeOrthoMatrix(-kHalfView, kHalfView, -kHalfView, kHalfView, 1, 41));
    // This becomes camera 1, the one that UseShadowPass names and AimShadowCamera fills.
    AddCamera();
    m_options.lightList0.Emplace(m_light);
    m_box = AddNode(MakeGeometry(FlatMaterial(kRed), {MakeBox()}), test::kFilterB);
    m_files.Write("ShadowConstants.xml", kShadowConstants);
  }

  void AddFloor(const std::string& fragment) {
    WriteEffect("Floor", {.fragment = fragment,
                          .vertex = "vec4 p = Node.WorldViewMatrix * vec4(_SBPosition, 1);"
                                    "uv = p.xy; gl_Position = Camera.ProjMatrix * p;",
                          .declarations = "<CONSTANT_BUFFER><NAME>ShadowConstants</NAME><STAGES>FragmentStage</STAGES>"
                                          "</CONSTANT_BUFFER><SAMPLER><NAME>Maps</NAME><STAGES>FragmentStage</STAGES>"
                                          "<SAMPLER_TYPE>sampler2DArray</SAMPLER_TYPE></SAMPLER>"});
    AddQuad(MakeMaterial("Floor"), {-kHalfView, -kHalfView, kHalfView, kHalfView});
  }

  /// The floor is white in the light, and blue in the shadow.
  void AddShadowedFloor() {
    // `uv` holds the floor point in the viewer's space, hence the -20. Dividing by w and scaling
    // by (0.5, -0.5, 0.5) takes clip space to texture space, with y turned over. Points outside
    // the map count as lit. The 256 has to match the map's side in texels, and the layer 1 has to
    // match "DepthStencilTargetSlice". No depth bias is needed, since the floor itself is not in
    // the map.
    AddFloor(R"(vec4 clip = Shadow.Passage * vec4(uv, -20, 1);
                vec3 at = clip.xyz / clip.w * vec3(0.5, -0.5, 0.5) + 0.5;
                bool isLit = at.xy != fract(at.xy) || texelFetch(Maps, ivec3(at.xy * 256, 1), 0).r >= at.z;
                color = vec4(isLit, isLit, 1, 1);)");
  }

  /// The shadow pass follows a pass that fills "Before" with green, and precedes one that draws the floor.
  void UseShadowPass(const std::string& keys = "") {
    // `keys` goes in front of other keys, so it must end in a comma when it isn't empty.
    // "CameraIndex" is added only when `keys` lacks it, which avoids giving it twice. The shadow
    // pass has a red clear colour but no colour target; "Before" must keep its green, which shows
    // that the pass does not clear the target of the pass before it.
    SetPasses(
        {Pass("RenderSceneGraph", R"("RenderTargets": ["Before"], "ClearColor": [0, 1, 0, 1])"),
         Pass("RenderShadowMap", keys + (keys.find("CameraIndex") == keys.npos ? R"("CameraIndex": 1, )" : "") +
                                     R"("Filters": ["B"], "ClearZ": 1, "ClearColor": [1, 0, 0, 1],
                                                 "DepthStencilTarget": "Maps", "DepthStencilTargetSlice": 1)"),
         ScenePass(R"("Filters": ["A"], "ResourcesBinding": [{"Type": "RenderTarget", "Name": "Maps", "Slot": 0}])")},
        Target("Before") + "," + Target("Maps", R"("Format": "D32_FLOAT", "Width": 4, "Height": 4, "Depth": 2)"),
        R"({"Name": "Maps", "Slot": 0})");
  }

  void AimShadowCamera(uint32_t cascadeCount = 1, uint32_t cascadeIndex = 0) {
    // Faces are numbered +x, -x, +y, -y, +z, -z. A point light needs the one that looks down at
    // the floor.
    constexpr uint32_t kMinusZ = 5;
    vCamera* camera = m_request.cameras[1].Get();
    vShadowCamera::ComputeCamera(
        *m_light, Camera(), m_options,
        {.sceneRadius = 12, .cascadeCount = cascadeCount, .cascadeIndex = cascadeIndex, .faceIndex = kMinusZ}, camera);
    m_options.shadowPassageMatrix = camera->GetViewProjMatrix();
  }

  /// Whether the ray from a point of the floor to the light meets the box, grown by `margin`.
  bool IsShadowed(const vVec3d& point, double margin) const {
    // A directional light stores the way its rays travel, so it is turned round. For the others
    // the vector is left unnormalized, which does not change whether the ray meets the box.
    const vVec3d toLight = m_light->GetLightType() == vLight::EType::Directional ? -vVec3d(m_light->GetDirection())
                                                                                 : m_light->GetPosition() - point;
    const vVec3d toBox = vRenderMatrix::Get(m_box->GetWorldMatrix()).GetTranslation() - point;
    // The ray is cut by the box's three pairs of planes, and it meets the box if some stretch lies
    // between all three. Giving `reach` the sign of the ray makes the first quotient the entry and
    // the second the exit. For the box at (-1.5, 1, 3), the origin and toLight = (-0.4, 0.3, 1), x
    // gives 1.25 to 6.25, y gives -1.67 to 8.33 and z gives 2.5 to 3.5, so the stretch is 2.5 to
    // 3.5 and the origin is shadowed. Starting `enter` at 0 ignores a box behind the point.
    double enter = 0, leave = INFINITY;
    for (size_t axis = 0; axis < 3; ++axis) {
      const double reach = std::copysign(kBoxHalfSize[axis] + margin, toLight[axis]);
      enter = std::max(enter, (toBox[axis] - reach) / toLight[axis]);
      leave = std::min(leave, (toBox[axis] + reach) / toLight[axis]);
    }
    return enter < leave;
  }

  void ExpectTheShadowFollowsTheBox() {
    for (const vVec3d& place : {vVec3d(-1.5, 1, 3), vVec3d(2, -1, 4)}) {
      m_box->SetWorldTransform(vMatrix44d::Translation(place));
      const test::Picture picture = Render();
      // Keeps the comparison below from passing with a shadow that is missing from both the
      // picture and the prediction.
      EXPECT_GT(picture.Count(kBlue), 80);
      for (uint32_t i = 0; i < kSize * kSize; ++i) {
        const uint32_t x = i % kSize, y = i / kSize;
        // The centre of the pixel in world units. Row 0 is the top of the picture, so y falls as
        // the row grows.
        const vVec3d point = vVec3d(2 * x + 1.0 - kSize, kSize - 1.0 - 2 * y, 0) * (kHalfView / kSize);
        // A pixel is skipped if shrinking and growing the box by 0.1 disagree about it: it lies on
        // the shadow's edge, where the map's texels decide.
        if (IsShadowed(point, -0.1) != IsShadowed(point, 0.1)) continue;
        ASSERT_EQ(picture.At(x, y), IsShadowed(point, 0) ? kBlue : kWhite) << x << ", " << y;
      }
    }
  }

  const ZUN::vSmartPtr<vLight> m_light = ZUN::MakeSmartPtr<vLight>();
  vNode3D* m_box = nullptr;

 private:
  vPrimitive* MakeBox() {
    std::vector<ZUN::vVec3f> corners;
    // Bits 0, 1 and 2 of an index choose the sides in x, y and z, so 3 is the corner (1, 1, -1)
    // before scaling. The triangles wind counterclockwise seen from outside; the culling test
    // depends on that.
    for (int i :
         {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5})
      corners.emplace_back(
          vMatrix44d::Scaling(kBoxHalfSize).TransformVector(vVec3d(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1)));
    return MakeTriangles(corners);
  }
};

TEST_F(ShadowPasses, ABoxsShadowFallsWhereGeometryPredictsForEveryKindOfLight) {
  AddShadowedFloor();
  UseShadowPass();
  const std::function<void()> builders[] = {
      [&] {
        vLight::DirectionalLight(*m_light, {0.4f, -0.3f, -1}, {}, 1, Shadow::Map, {}, 0);
      },
      [&] {
        vLight::SpotLight(*m_light, {1, 2, 12}, {0, 0, 1}, {}, 1, 0.1f, 0.7f, true, Shadow::Map, {});
      },
      [&] {
        vLight::PointLight(*m_light, {-1, 0.5f, 11}, {}, 1, true, Shadow::Map, {});
      }};
  // The passes stay the same, so the loop also shows that a pass follows a light that changes its
  // type.
  for (const auto& build : builders) {
    build();
    SCOPED_TRACE(static_cast<int>(m_light->GetLightType()));
    AimShadowCamera();
    ExpectTheShadowFollowsTheBox();
  }
  // Drawing the shadow map clears the light's dirty flag. The tests below use the flag to tell
  // that nothing was drawn.
  EXPECT_FALSE(m_light->IsDirty());
  EXPECT_TRUE(ReadTarget("Before").IsFilledWith(kGreen));
}

TEST_F(ShadowPasses, FrontFacesAreCulledUnlessThePassSaysOtherwise) {
  AddShadowedFloor();
  vLight::DirectionalLight(*m_light, {0.1f, 0, -1}, {}, 1, Shadow::Map, {}, 0);
  AimShadowCamera();
  // The floor cuts through the box, so only its top can shadow it.
  for (const auto& [keys, center] : {std::pair{"", kWhite},
                                     {R"("BackFaceCulling": "BACK",)", kBlue},
                                     {R"("BackFaceCulling": "none",)", kBlue},
                                     {R"("BackFaceCulling": "none", "DepthBias": 1e6,)", kWhite}}) {
    // The box spans z from -0.5 to 0.5. By default its top is culled, and the bottom that remains
    // lies beyond the floor as seen from the light, so the centre is lit. With "BACK" or "none"
    // the top is drawn and shadows it. The huge bias pushes even the top behind the floor.
    UseShadowPass(keys);
    EXPECT_EQ(Render().Centre(), center) << keys;
  }
}

TEST_F(ShadowPasses, ACascadePublishesItsMatricesAndItsEndReachesTheShader) {
  AddFloor("color = vec4(Shadow.Ends[0].z / 255, Shadow.Light.y, Shadow.Cloud / 255.0, 1);");
  UseShadowPass(R"("ShadowIndex": 3, "NbCascades": 4, "CascadeSplitIndex": 2,)");
  vLight::DirectionalLight(*m_light, {1, 0, -1}, {}, 1, Shadow::Cascaded, {}, 0);
  // The count and the index have to agree with "NbCascades" and "CascadeSplitIndex" above.
  AimShadowCamera(4, 2);
  m_options.lightNearFarDirRadius = {0, 0.4f, 0, 0};
  m_options.cloudShadow = 7;
  ZUN::vProfilerManager& profiler = *ZUN::vProfilerManager::GetInstance();
  profiler.EnableProfiling(true);

  // Cascade 2 of 4 ends at 1 + 40 * 3 / 4 = 31 in the viewer's range of 1 to 41. The other
  // channels are 0.4 * 255 = 102 and the cloud value 7.
  EXPECT_EQ(Render().Centre(), (test::Pixel{31, 102, 7}));
  const vCamera& camera = *m_request.cameras[1];
  // The view matrix is stored under "ShadowIndex" and the projection under "CascadeSplitIndex",
  // hence 3 and 2.
  EXPECT_EQ(m_options.shadowCascadeCount, 4);
  EXPECT_EQ(m_options.shadowViewMatrices[3], camera.GetViewMatrix());
  EXPECT_EQ(m_options.cascadeProjMatrices[2], ZUN::vMatrix44f(camera.GetProjMatrix()));
  EXPECT_EQ(profiler.GetTiming(ZUN::Profiler::RegisterName("Shadow Map - 3 - Cascade 2")).calls, 1);
}

TEST_F(ShadowPasses, DoNothingForAnIndexOutOfRangeOrAnUnusedCamera) {
  vLight::DirectionalLight(*m_light, {0.1f, 0, -1}, {}, 1, Shadow::Map, {}, 0);
  AimShadowCamera();
  // An index past the request's slots is told where the file gives it; a camera that the request lacks is not, as
  // another request may have it.
  const std::pair<const char*, const char*> cases[] = {
      {R"("ShadowIndex": 8,)", R"("ShadowIndex" 8 is past the 8 shadow maps of a request (0 to 7))"},
      {R"("CameraIndex": 2,)", nullptr},
      {R"("NbCascades": 1, "CascadeSplitIndex": 9,)",
       R"("CascadeSplitIndex" 9 is past the 9 projections of a request that "NbCascades" 1 chooses (0 to 8))"},
      {R"("NbCascades": 2, "CascadeSplitIndex": 8,)",
       R"("CascadeSplitIndex" 8 is past the 8 projections of a request that "NbCascades" 2 chooses (0 to 7))"}};
  for (const auto& [keys, told] : cases) {
    // The keys are read anew for each case, and the log is emptied at the end of each, so a
    // message is counted once for its own case.
    UseShadowPass(keys);
    RunFrame();
    EXPECT_TRUE(m_light->IsDirty()) << keys;
    EXPECT_EQ(m_options.shadowViewMatrices[0], vMatrix44d()) << keys;
    EXPECT_EQ(m_log.Count(told ? told : "vPassSystem::Read"), told ? 1u : 0u) << m_log.Text();
    m_log.Clear();
  }
  UseShadowPass();
  // A camera whose view is the identity counts as unused. The dirty flag checked at the end covers
  // this frame as well as the one without options.
  m_request.cameras[1]->SetViewMatrix(vMatrix44d::kIdentity);
  RunFrame();
  EXPECT_EQ(m_options.shadowViewMatrices[0], vMatrix44d::kIdentity);
  m_request.options = nullptr;
  RunFrame();
  EXPECT_TRUE(m_light->IsDirty());
}

TEST_F(ShadowPasses, DebugFrustaAreDrawnInTheirColours) {
  // Ten small boxes in a row, with colour indices 0, 1, 20 and then 6.
  std::vector<vDebugFrustum> frusta;
  // A view that translates by 7 - 1.5 * i puts its box at x = 1.5 * i - 7, so the row runs from -7
  // to 6.5. Each box is 1.4 wide, which leaves gaps of 0.1.
  for (uint32_t i = 0; i < 10; ++i)
    frusta.push_back({vMatrix44d::Translation({7.0 - 1.5 * i, 0, 0}), ComputeOrthoMatrix(-0.7, 0.7, -1, 1, 1, 2),
                      i < 2    ? i
                      : i == 2 ? 20
                               : 6});
  m_options.debugFrusta = frusta.data();
  m_options.debugFrustumCount = frusta.size();
  m_options.debugFrustaEnabled = m_options.debugShowMainCamera = true;
  // Puts the main camera's frustum at y = 4, clear of the row.
  m_options.debugMainView = vMatrix44d::Translation({0, -4, 0});
  m_options.debugMainProjection = frusta[0].projection;
  SetPasses({ScenePass(), Pass("DebugShadows", R"("RenderTargets": ["BackBuffer"])")});

  const auto colorOf = [](const test::Picture& picture, double x, double y) {
    const test::Pixel pixel = picture.AtClip(x / kHalfView, y / kHalfView);
    // Scaling the brightest channel to 255 leaves only the hue, so shading does not matter: (128,
    // 50, 0) becomes (255, 99, 0). The 1 in the list avoids dividing by zero on black.
    const double brightest = std::max({pixel.r, pixel.g, pixel.b, uint8_t{1}}) / 255.0;
    return test::Pixel{uint8_t(pixel.r / brightest), uint8_t(pixel.g / brightest), uint8_t(pixel.b / brightest)};
  };
  const test::Picture picture = Render();
  const test::Pixel orange = {255, 99, 0};
  // Index 20 is out of the ordinary and comes out yellow. The last two are black because only the
  // first eight frusta are drawn.
  const test::Pixel expected[] = {kRed, kGreen, kYellow, orange, orange, orange, orange, orange, kBlack, kBlack};
  for (size_t i = 0; i < frusta.size(); ++i)
    EXPECT_THAT(colorOf(picture, 1.5 * i - 7, 0), test::IsAbout(expected[i], 5)) << i;
  EXPECT_THAT(colorOf(picture, 0, 4), test::IsAbout(kWhite));
  // Both points lie in the first box, which must be darker at its lower left than at its upper
  // right.
  EXPECT_LT(picture.AtClip(-7.5 / kHalfView, -0.8 / kHalfView).r, picture.AtClip(-6.6 / kHalfView, 0.8 / kHalfView).r);

  m_options.debugFrustaEnabled = m_options.debugShowMainCamera = false;
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
}

}  // namespace
