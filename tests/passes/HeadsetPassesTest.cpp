/*
 * These tests drive headset rendering from pose to submitted picture, mostly against the simulated
 * headset. A frame is described as a list of JSON passes: the pose pass places the eye cameras,
 * scene passes draw through them, and a submit pass hands the targets to the connected driver.
 * Results are mainly read as the first and one-past-last column of a coloured square in the middle
 * row, so an eye's position shows up as a pixel shift. Later tests cover multiview slices and the
 * constant block that holds both eyes, including its byte layout. The driver, the SLIVR switch and
 * the compiler takeover are global state, which has to be reset after use.
 */
#include <bit>
#include <utility>

#include "HeadsetTest.h"
#include "effects/ClientEffectTest.h"
#include "frame/vPushContext.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "scene/vSinglePassStereoCB.h"
#include "support/MathMatchers.h"

using namespace test;
using namespace test::pixels;
using testing::Each;
using testing::ElementsAre;
using VOVR::EEye;
using StereoType = vCamera::E3DStereoType;

namespace {

class HeadsetPasses : public HeadsetTest {
 protected:
  // Has to come before the passes that draw through the eye cameras, because it gives them their
  // views for the frame.
  static std::string Poses() { return Pass("OpenVRWaitGetPoses", ""); }

  /// Clears the target to blue, tags the hidden area, and draws around it.
  static std::string EyePasses(const std::string& target, const std::string& eye, int camera) {
    // Both passes must name the same targets: the scene pass relies on the depth and stencil
    // contents that the stencil pass has just left there.
    const std::string targets = R"("RenderTargets": [")" + target + R"("], "DepthStencilTarget": "Depth", )";
    return Pass("OpenVRStencil",
                targets + R"("ClearColor": [0, 0, 1, 1], "ClearZ": 1, "StencilRef": 0, "Eye": ")" + eye + '"') +
           "," +
           Pass("RenderSceneGraph",
                targets + R"("Filters": ["A"], "CameraIndex": )" + std::to_string(camera) +
                    R"(, "PassStates": {"Effect": "HiddenArea", "Technique": "Default", "Pass": "Skip"})");
  }

  /// A red square before a green wall. Any "Eye" but "Left" is the right one.
  void SetUpTwoPassFrame(const std::string& rightEye = "Right") {
    AddSquare(FlatMaterial(kRed));
    // The wall spans 100 units at distance 10, where the view is only 20 wide, so it fills the
    // picture. Blue from the clear can therefore survive only where the stencil keeps the wall
    // out.
    AddQuad(FlatMaterial(kGreen), {-50, -50, 50, 50, -10});
    // Both eyes share "Depth", so the right eye's stencil pass has to clear what the left eye left
    // before the right eye draws. The closing clear turns "L" white after the submission: a
    // headset image that merely referred to "L" would then show white instead of the scene.
    SetPasses({Poses(), EyePasses("L", "Left", 1), EyePasses("R", rightEye, 2),
               Pass("OpenVRSubmit", R"("Left": "L", "Right": "R", "DepthRight": "Depth")"), Clear("L", kWhite)},
              Target("L") + "," + Target("R") + "," + Target("Depth", R"("Format": "D24_UNORM_S8_UINT")"));
  }

  Picture Submitted(EEye eye, bool highResolution = false) { return Picture(m_headset->GetImage(eye, highResolution)); }
  // Runs exactly one frame and returns the red extents as left, then right. An eye without red in
  // its middle row yields (-1, -1).
  std::vector<Columns> RunAndMeasure() {
    RunFrame();
    return {Extent(Submitted(EEye::Left)), Extent(Submitted(EEye::Right))};
  }
};

TEST_F(HeadsetPasses, TheHeadsetGetsTwoImagesWithParallaxAndAnUntouchedHiddenArea) {
  SetUpTwoPassFrame("left");
  // The left eye sits at -0.25, so the square spans -0.25 to 0.75 relative to it. At distance 2
  // the view reaches 2 to each side, giving clip -0.125 to 0.375 and, with 32 pixels per clip unit
  // around column 32, columns 28 to 44. The right eye mirrors this to 20 to 36.
  EXPECT_THAT(RunAndMeasure(), ElementsAre(Columns(28, 44), Columns(20, 36)));
  EXPECT_EQ(m_log.Count(R"("Eye" is "left", which is neither "Left" nor "Right")"), 1u) << m_log.Text();
  m_log.Clear();

  // The sign says on which side of the picture the nose lies: right for the left eye, left for the
  // right eye. The lower corner on that side must be hidden, while its mirror image and the corner
  // above it show the wall, so swapped or flipped meshes are noticed.
  for (const auto& [eye, nose] : {std::pair(EEye::Left, 1.0), std::pair(EEye::Right, -1.0)}) {
    const Picture picture = Submitted(eye);
    EXPECT_EQ(picture.Count(kRed) + picture.Count(kGreen) + picture.Count(kBlue), kSize * kSize);
    EXPECT_THAT((std::array{picture.At(0, 0), picture.At(63, 0), picture.At(0, 63), picture.At(63, 63)}), Each(kBlue));
    EXPECT_EQ(picture.AtClip(0.66 * nose, -0.66), kBlue);
    EXPECT_EQ(picture.AtClip(-0.66 * nose, -0.66), kGreen);
    EXPECT_EQ(picture.AtClip(0.66 * nose, 0.66), kGreen);
  }
}

TEST_F(HeadsetPasses, TheImagesFollowTheHeadAndTheScaleOfTheTrackingSpace) {
  SetUpTwoPassFrame();
  m_headset->SetHeadPose(Matrix::Translation({0.125, 0, 0}));
  // With the head at 0.125 the eyes are at -0.125 and 0.375, half the eye distance to either side.
  // Each picture moves 2 pixels to the left of where it is with a centred head.
  EXPECT_THAT(RunAndMeasure(), ElementsAre(Columns(26, 42), Columns(18, 34)));

  const Matrix placement = Matrix::Translation({-0.5, 0, 0});
  m_options.trackingToWorld = Matrix::Scaling({2, 2, 2}).Then(placement);
  // The scale applies to the eye distance as well as to the head position: -0.125 and 0.375 double
  // to -0.25 and 0.75, and the placement then moves them to -0.75 and 0.25. That makes the
  // parallax 16 pixels instead of 8.
  EXPECT_THAT(RunAndMeasure(), ElementsAre(Columns(36, 52), Columns(20, 36)));
  // The frame takes the scale out of the caller's matrix and leaves the placement, so the option
  // is both input and output. A caller that wants the scale in the next frame has to set it again.
  EXPECT_TRUE(IsNear(m_options.trackingToWorld, placement));
}

TEST_F(HeadsetPasses, FramesGoOnWithTheLastPosesWhenThereAreNoNewOnes) {
  SetUpTwoPassFrame();
  const auto before = RunAndMeasure();
  const Matrix view = m_request.cameras[1]->GetViewMatrix();
  m_headset->SetHeadPose(Matrix::Translation({1, 0, 0}));

  // A zero scale on one axis makes the matrix singular. The frame then keeps the previous poses
  // although the head has moved to 1, and leaves the matrix as it was.
  m_options.trackingToWorld = Matrix::Scaling({1, 0, 1});
  EXPECT_EQ(RunAndMeasure(), before);
  EXPECT_EQ(m_options.trackingToWorld, Matrix::Scaling({1, 0, 1}));

  m_options.trackingToWorld = Matrix::Scaling({-2, 2, 2});
  m_headset->SwitchOn(false);
  // With the headset off there are no new poses, so neither the moved head nor the new matrix may
  // reach the cameras. The scene is still drawn, which is why the render target is read here.
  RunFrame();
  EXPECT_EQ(m_request.cameras[1]->GetViewMatrix(), view);
  EXPECT_EQ(Extent(ReadTarget("R")), before[1]);

  m_headset->SwitchOn(true);
  RunFrame();
  EXPECT_EQ(m_options.trackingToWorld, Matrix::Scaling({-2, 2, 2})) << "a mirroring matrix keeps its scale";
  // The head at 1 puts the left eye at 0.75, and the scale of -2 takes it to -1.5. The mirroring
  // scale is thus applied to the pose even though it stays in the matrix.
  EXPECT_TRUE(IsNear(m_request.cameras[1]->GetPosition(), ZUN::vVec3d(-1.5, 0, 0)));

  vHeadsetDriver::Connect(nullptr);
  SetUpTwoPassFrame();
  RunFrame();
  EXPECT_EQ(ReadTarget("R").Count(kBlue), 0u) << "without a hidden area the stencil pass does not even clear";
}

TEST_F(HeadsetPasses, CamerasTakeThePoseOfTheirTypeOrOfAnUpdatedParent) {
  Connect({.eyeDistance = 0.5, .hasHighResolutionViews = true});
  // There is no camera 99. A camera with an eye type takes its pose from the headset, so its
  // father index must not matter.
  m_request.cameras[1]->SetFatherIndex(99);
  // Its parent, camera 4, comes later in the list and has no new pose yet when camera 3 has its
  // turn, so this one stays where it is.
  const vCamera& early = AddChild(StereoType::Mono, 4);
  const vCamera& fourth = AddChild(StereoType::FourthView, 0);
  const vCamera& secondLeft = AddChild(StereoType::Left, 0);
  // Camera 2 is earlier in the list and already updated, so this mono camera ends up at the right
  // eye's position.
  const vCamera& follower = AddChild(StereoType::Mono, 2);
  while (m_request.cameras.Count() < 33) AddCamera();
  AddCamera();  // 33, which is not updated although 1 is
  // Parent 33 and the updated camera 1 are 32 apart. Bookkeeping that wrapped the index at 32 bits
  // would confuse the two and move this camera.
  vCamera& orphan = AddChild(StereoType::Mono, 33);
  SetPasses({Poses()});
  RunFrame();

  EXPECT_TRUE(IsNear(secondLeft.GetPosition(), ZUN::vVec3d(-0.25, 0, 0)));
  EXPECT_TRUE(IsNear(secondLeft.GetProjMatrix(), m_projection));
  EXPECT_TRUE(IsNear(fourth.GetPosition(), ZUN::vVec3d(0.25, 0, 0)));
  // The fourth view stands at the right eye but sees a narrower field: 2 is the reciprocal of a
  // half-angle tangent of 0.5, whereas the 90 degree projection has 1 here.
  EXPECT_NEAR(fourth.GetProjMatrix()(0, 0), 2, 1e-9);
  EXPECT_TRUE(IsNear(follower.GetPosition(), ZUN::vVec3d(0.25, 0, 0)));
  for (const vCamera* unchanged : {&early, &std::as_const(orphan), &std::as_const(Camera())})
    EXPECT_EQ(unchanged->GetViewMatrix(), Matrix::kIdentity);
}

TEST_F(HeadsetPasses, SubmissionsListTheirImagesInOrder) {
  // Keeps what each submit pass hands over, so that the order and the number of entries can be
  // compared, which images alone would not reveal.
  struct Recorder : vHeadsetDriver {
    bool GetTransforms(vArray<VOVR::vOVRTransform>&, double, double) override { return false; }
    std::span<const ZUN::vVec2f> GetHiddenAreaMesh(EEye) const override { return {}; }
    void Submit(vxRenderBatch&, const ZUN::vUInt128&, std::span<const vStereoTexture> textures,
                handletd<vFrameBuffer> backBuffer) override {
      // A span does not own its elements, so they are copied to outlast the call.
      lists.emplace_back(textures.begin(), textures.end());
      hadBackBuffer.push_back(static_cast<bool>(backBuffer));
    }
    std::vector<std::vector<vStereoTexture>> lists;
    std::vector<bool> hadBackBuffer;
  };
  // "Right" is left out on purpose while "DepthRight" is given: a depth target alone must not make
  // an entry for that eye.
  const std::string keys =
      R"("Left": "L", "DepthLeft": "Z", "DepthRight": "Z", "LeftHighRes": "H", "RightHighRes": "L")";
  SetPasses({Clear("L", kRed), Clear("H", kGreen), Pass("OpenVRSubmit", keys),
             Pass("OpenVRSubmit", keys + R"(, "UseVarjo": true, "UseOpenXR": true)"), Pass("OpenVRSubmitSLI", keys),
             Pass("OpenVRSubmitSLI", R"("LeftHighRes": "H", "DepthLeftHighRes": "Z", "UseOpenXR": true)")},
            Target("L") + "," + Target("H") + "," + Target("Z", R"("Format": "D32_FLOAT")"));
  EXPECT_THAT(TakeLog(), testing::HasSubstr(R"("RightHighRes" is not a key that is read here)"));  // by SLI passes
  RunFrame();
  EXPECT_TRUE(Submitted(EEye::Left).IsFilledWith(kRed));
  EXPECT_TRUE(Submitted(EEye::Left, true).IsFilledWith(kGreen));
  EXPECT_TRUE(Submitted(EEye::Right, true).IsFilledWith(kRed));
  // No colour was submitted for this eye, so its image is still empty.
  EXPECT_EQ(m_headset->GetImage(EEye::Right).width, 0u);

  const auto recorder = std::make_shared<Recorder>();
  vHeadsetDriver::Connect(recorder);
  RunFrame();
  const auto texture = [&](const char* name) { return Resource(name)->GetTexture()->GetTexHandle(); };
  const vStereoTexture left{0, vStereoType::Left, texture("L"), texture("Z")}, absent{},
      leftHigh{1, vStereoType::Left, texture("H")}, rightHigh{1, vStereoType::Right, texture("L")};
  // The plain submission keeps the right eye's place with an empty entry, and adds the
  // high-resolution pair only in the pass that sets "UseVarjo". The SLI pass leaves absent images
  // out and lists the high-resolution left one without that key.
  EXPECT_THAT(recorder->lists,
              ElementsAre(ElementsAre(left, absent), ElementsAre(left, absent, leftHigh, rightHigh),
                          ElementsAre(left, leftHigh),
                          ElementsAre(vStereoTexture{1, vStereoType::Left, texture("H"), texture("Z")})));
  // The back buffer comes along in the second and fourth passes, the two that set "UseOpenXR".
  EXPECT_THAT(recorder->hadBackBuffer, ElementsAre(false, true, false, true));
}

TEST_F(HeadsetPasses, InMultiviewEachSliceShowsItsOwnEye) {
  AddSquare(FlatMaterial(kRed));
  SetPasses({Poses(), BothEyes()}, EyeSlices());
  RunFrame();
  EXPECT_THAT(EyeExtents(), Each(Columns(24, 40))) << "without per-eye blocks both are the head's";

  vRasterizerManager::s_SLIVR = 1;
  RunFrame();
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(28, 44), Columns(20, 36)));

  // The override names a camera for each slice: slice 0 now shows the right eye, camera 2, and
  // slice 1 the head, camera 0.
  Camera().SetReplaceCameraOverride(2, 0);
  RunFrame();
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(20, 36), Columns(24, 40)));
}

// The error effect that draws in place of a client's draw that cannot be made places the mesh as the client's would,
// each eye from its own camera: the engine writes of the camera and the node what the error effect reads, not only
// what the client's code does. The client's fragment stage is one that a taken-over compiler could make, which the
// validator refuses once it is linked.
TEST_F(HeadsetPasses, InMultiviewTheErrorEffectInPlaceOfAClientsDrawShowsEachEye) {
  // The hook is global and sees every front-end request, so it picks out the fragment stage of
  // this one effect by name and leaves other stages as they are.
  gfx::CompilerFence::SetTakeover([](const gfx::FrontEndRequest& request, gfx::FrontEndResult& result) {
    if (request.stage == vShader::Stage::Fragment && request.name.find("Invalid") != std::string::npos) {
      EXPECT_TRUE(ForgeFloatAddition(result.words));
    }
  });
  m_files.Write("Invalid.glsl",
                "void ClientColor(SurfaceData surface, inout vec4 color) {\n"
                "  color = vec4(1.0, 0.0, surface.texCoord.x + 1.0, 1.0);\n"
                "}\n");
  m_files.Write("client-effects/Invalid.xml",
                Document("PQOVA",
                         "<INHERITANCE>Basic</INHERITANCE><VERSION>1</VERSION><TECHNIQUE><NAME>Default</NAME>"
                         "<PASS><FRAGMENT_STAGE>Invalid</FRAGMENT_STAGE></PASS></TECHNIQUE>"));
  vRasterizerManager::s_SLIVR = 1;
  AddSquare(vMaterial::CreateInstance(vQOVALoader::LoadEffect(vQOVALoader::EFormat::PQOVA_1, "Invalid", true)));
  SetPasses({Poses(), BothEyes()}, EyeSlices());
  RunFrame();
  // Taken out before the checks, so that the hook does not carry over into later tests.
  gfx::CompilerFence::SetTakeover(nullptr);
  EXPECT_THAT(TakeLog(), testing::HasSubstr("the error effect draws in its place"));
  EXPECT_THAT((std::vector{Extent(ReadTarget("Eyes", 0), kCyan), Extent(ReadTarget("Eyes", 1), kCyan)}),
              ElementsAre(Columns(28, 44), Columns(20, 36)));
}

TEST_F(HeadsetPasses, ACameraThatIsNotTheRequestsGivesBothSlicesOnePicture) {
  // Its pass declares its view with the request's camera 0, which the culling system then swaps for a copy.
  struct SwappingCS : vNullCS {
    void Cull(vPushContext& context) const override { context.cullingCameras[0] = copy.Get(); }
    ZUN::vRefPtr<vCamera> copy = vCamera::CreateInstance();
  };
  const auto swapping = ZUN::MakeSmartPtr<SwappingCS>();
  // The copy has the same view as the head, so what sets it apart is its identity and not its
  // picture. Both slices then show the head's columns, 24 to 40, even though per-eye blocks are
  // switched on.
  swapping->copy->CopyViewFrom(&Camera(), false);
  m_request.scene->AddCullingSystem(swapping.Get());
  vRasterizerManager::s_SLIVR = 1;
  AddSquare(FlatMaterial(kRed));
  SetPasses({Poses(), BothEyes()}, EyeSlices());
  RunFrame();
  EXPECT_THAT(EyeExtents(), Each(Columns(24, 40)));
}

TEST_F(HeadsetPasses, AShaderFindsBothEyesInTheSinglePassBlockByOffset) {
  m_files.Write("RawConstants.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Raw</NAME>
    <FULL_SEMANTIC>SinglePassCameras</FULL_SEMANTIC>
    <UNIFORM><NAME>Rows</NAME><TYPE>float4</TYPE><ARRAY_SIZE>104</ARRAY_SIZE></UNIFORM></CONSTANT_BUFFER>)");
  // Each eye takes 832 bytes, or 52 rows of 16, and 104 rows hold both. Byte 512 is the
  // view-projection matrix, so the eyes start at rows 32 and 84. The mat4 constructor takes the
  // stored rows as columns, which turns a matrix meant for row vectors into one that multiplies a
  // column vector.
  WriteEffect("Stereo", {.vertex = R"(int at = (832 * int(gl_ViewIndex) + 512) / 16;
                           gl_Position = mat4(Raw.Rows[at], Raw.Rows[at + 1], Raw.Rows[at + 2], Raw.Rows[at + 3]) *
                                         vec4(_SBPosition, 1.0);)",
                         .declarations = "<CONSTANT_BUFFER><NAME>RawConstants</NAME></CONSTANT_BUFFER>"});
  const Material material = MakeMaterial("Stereo");
  SetColor(material, kRed);
  AddSquare(material);
  SetPasses({Poses(), BothEyes()}, EyeSlices());

  vSinglePassStereoCB block;
  // The options keep only the address of this local, so the block has to outlive the frames that
  // run with it.
  m_options.singlePassStereo = &block;
  RunFrame();
  EXPECT_EQ(block.eyes[0].view, ZUN::vMatrix44f()) << "only in that stereo mode";

  m_options.stereoMode = vRenderingOptions::kSinglePassStereo;
  RunFrame();
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(28, 44), Columns(20, 36)));

  m_options.singlePassStereo = nullptr;
  RunFrame();
  // Without a block the shader has no eye matrices to place the square with, and no red reaches
  // the middle row.
  EXPECT_THAT(EyeExtents(), Each(Columns(-1, -1)));
}

TEST_F(HeadsetPasses, TheSinglePassBlockHasItsValuesAtFixedOffsets) {
  vCamera &head = Camera(), &first = *m_request.cameras[1], &second = *m_request.cameras[2];
  // The large offset is chosen because a float cannot hold it exactly: near 100000 floats are
  // 1/128 apart, so 100000.03 becomes 100000.03125.
  const Matrix headToWorld = Matrix::Rotation({0, 1, 0}, 0.5).Then(Matrix::Translation({100000.03, 0, 0}));
  Matrix projection;
  ComputePerspectiveMatrix(projection, 2 * std::atan(0.5), 2, 0.1, 1000);
  head.SetViewMatrix(headToWorld.Inverse());
  first.SetViewAndProjMatrix(Matrix::Translation({0, 3, 0}).Then(headToWorld).Inverse(), projection);
  second.SetViewAndProjMatrix(Matrix::Translation({0, 0, -2}), ComputeOrthoMatrix(-1, 3, -2, 1, 0, 5));

  vSinglePassStereoCB block;
  // Marks the padding, so the sevens in the expected values show that Update leaves it alone.
  block.eyes[0].unused = block.eyes[1].unused = {7, 7, 7, 7};
  block.Update(head, first, second);
  // bit_cast compiles only if both sizes agree, which also pins the block to 1664 bytes, twice
  // 832.
  const auto floats = std::bit_cast<std::array<float, 416>>(block);
  const auto matrix = [](const Matrix& value) { return std::vector<double>(value.m, value.m + 16); };
  const double logarithm = std::log(10000);
  // Keys are byte offsets, and the second eye's start at 832. At 704 the world position is
  // followed by what rounding it to float lost, here -0.00125, and then by the offset from the
  // head. At 800 come the left and bottom edges, width and height on the near plane: at 0.1 the
  // half height is 0.05 and, with aspect 2, the half width 0.1. The orthographic eye has near 0,
  // so the entries that would divide by it are 0.
  const std::pair<size_t, std::vector<double>> expected[] = {
      {0, matrix(first.GetViewMatrix())},
      {64, matrix(first.GetInvViewMatrix())},
      {128, matrix(first.GetInvViewMatrix().Transposed())},
      {192, matrix(Matrix::Translation({0, -3, 0}))},
      {256, matrix(Matrix::Translation({0, 3, 0}))},
      {320, matrix(Matrix::Translation({0, 3, 0}).Transposed())},
      {384, matrix(projection)},
      {448, matrix(projection.Inverse())},
      {704, {100000.03, 3, 0, 1, 100000.03 - double{100000.03f}, 0, 0, 0, 0, 3, 0, 0}},
      {752, {0.1, 1000, 1 / logarithm, 0, 0.1, 1000, 1000 / 999.9, 100 / 999.9, 10, logarithm, 1 / logarithm, 0}},
      {800, {-0.1, -0.05, 0.2, 0.1, 7, 7, 7, 7}},
      {832 + 512, matrix(second.GetViewProjMatrix())},
      {832 + 576, matrix(second.GetViewProjMatrix().Inverse())},
      {832 + 640, matrix(second.GetViewProjMatrix())},
      {832 + 768, {0, 5, -5, 0, 0, 0, 0, 0, -1, -2, 4, 3, 7, 7, 7, 7}},
  };
  for (const auto& [offset, values] : expected) {
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(floats[offset / 4 + i], values[i], 1e-5 * std::max(1.0, std::abs(values[i]))) << offset + 4 * i;
  }
}

TEST_F(HeadsetPasses, TheSinglePassBlockOfTheHeadItselfAndOfASingularProjection) {
  vCamera &head = Camera(), &flat = *m_request.cameras[2];
  head.SetViewMatrix(Matrix::Translation({1, 2, 3}));
  // Scaling depth by 0 makes the projection singular, while the view equals the head's, so the
  // offsets of this eye are still well defined.
  flat.SetViewAndProjMatrix(head.GetViewMatrix(), Matrix::Scaling({1, 1, 0}));
  vSinglePassStereoCB block;
  block.Update(head, head, flat);
  for (const auto& eye : block.eyes) {
    EXPECT_EQ(eye.headToEye, ZUN::vMatrix44f::kIdentity);
    EXPECT_EQ(eye.eyeToHead, ZUN::vMatrix44f::kIdentity);
    EXPECT_EQ(eye.offsetFromHead, ZUN::vVec4f());
  }
  // A matrix without an inverse gives infinity in every element, and the product with the view
  // inherits this.
  EXPECT_THAT(block.eyes[1].projInverse.m, Each(INFINITY));
  EXPECT_THAT(block.eyes[1].viewProjInverse.m, Each(INFINITY));
}

}  // namespace
