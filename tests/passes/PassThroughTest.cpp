/*
 * Checks that content drawn through a pass-through context follows the newest pose of a headset,
 * first in rendered pictures and then in the constant buffers themselves. The picture tests choose
 * a context with UseHeadset or the factory, declare poses and root views as passes, run a frame,
 * and compare the columns that the red square covers in each eye. The buffer tests also run
 * frames, so that the context has poses, then build a vSemanticContext with Semantics, get an
 * updater from MakeUpdater and inspect the block that Written returns. The request owns the
 * context, and m_frame backs the semantics, so both must stay in place while an updater is used.
 */
#include <cstring>

#include "HeadsetTest.h"
#include "effects/vDynamicCBDesc.h"
#include "effects/vSemanticContext.h"
#include "frame/occlusion/vOcclusionContext.h"
#include "frame/vPushContext.h"
#include "kernel/vFormat.h"
#include "passes/vPassThroughFactory.h"
#include "passes/vPassThroughUnsafeContext.h"
#include "scene/vSinglePassStereoCB.h"
#include "support/MathMatchers.h"
#include "vCameraBlocks.h"

using namespace test;
using namespace test::pixels;
using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;
using Context = vPassThroughContext;

namespace {

using Floats = std::vector<float>;
// Fills a block before it is written, so that a float nobody wrote can be told from a zero.
constexpr float kUntouched = -77;

class PassThrough : public HeadsetTest {
 protected:
  // The frame refers to the request's cameras, options and context, so it goes before the base
  // tears those down.
  void TearDown() override {
    m_frame.reset();
    HeadsetTest::TearDown();
  }

  Context& UseHeadset(uint8_t views = 2, const Matrix& trackingToWorld = Matrix::kIdentity) {
    // The request keeps the context, and the reference returned is good until another one is
    // assigned.
    m_request.passThroughContext =
        vPassThroughFactory::CreateOpenVRHMDContext(trackingToWorld, {}, {1, 100}, 1, views, true);
    return *m_request.passThroughContext;
  }

  static std::string RootView(int camera, int view, int sensor) {
    return Pass("SensorRootViewDeclaration",
                ZUN::Format(R"("CameraIndex": %d, "ViewIndex": %d, "SensorCameraIndex": %d)", camera, view, sensor));
  }
  static std::string SensorPoses(int camera = 0) {
    return Pass("OpenVRWaitGetPoses", ZUN::Format(R"("SensorMode": 1, "CameraIndex": %d)", camera));
  }

  void AddLateSquare(const Quad& quad = {-0.5f, -0.5f, 0.5f, 0.5f, -2}) {
    const Material material = MakeMaterial("PassThroughUnlit");
    SetColor(material, kRed);
    AddQuad(material, quad);
  }

  /// What the request's semantics see of one of its cameras.
  vSemanticContext Semantics(uint32_t camera) {
    // The semantics can point into this frame, which is why it is a member and not a local. The
    // next call replaces it, so whatever was made from an earlier call has to be used before that.
    m_frame = std::make_unique<vPushContext>();
    for (const auto& each : m_request.cameras) m_frame->cameras.Append(each.Get());
    m_frame->options = &m_options;
    m_frame->passThroughContext = m_request.passThroughContext;
    vSemanticContext semantics;
    vSemanticContext::CreateFromPushContext(*m_frame, semantics);
    semantics.camera = m_frame->cameras[camera];
    return semantics;
  }

  static vSemanticManager::Function Evaluator(const char* name) {
    // For an unknown name the expectation fails but the test goes on, with the function of index
    // 0.
    uint16_t index = 0;
    uint32_t frequency = 0;
    EXPECT_EQ(vSemanticManager::GetSemantic(name, index, frequency), kStatusOk) << name;
    return vSemanticManager::GetFunction(index);
  }

  static std::unique_ptr<vConstantBufferUpdater> MakeUpdater(const char* name, const vSemanticContext& semantics,
                                                             const char* semantic = "FullCamera") {
    vDynamicCBDesc buffer;
    // The block has a single writer, and its evaluator tells the updater which value to write. The
    // factory gives null when the updater does not apply, which the tests see as an empty pointer.
    buffer.viewWriters.Append({.evaluator = Evaluator(semantic)});
    const auto factory = vSemanticManager::GetRasterizerFunction(vSemanticManager::GetRasterizerSemantic(name));
    return std::unique_ptr<vConstantBufferUpdater>(factory(semantics, buffer));
  }

  /// A block that is written as if it had only `size` of its 4096 bytes.
  static Floats Written(vConstantBufferUpdater& updater, uint32_t view, uint32_t size = 4096) {
    // The memory behind the block has its full 4096 bytes whatever `size` says, so a write beyond
    // `size` shows up as a changed float and does not damage other memory.
    Floats block(1024, kUntouched);
    updater.Update(block.data(), size, view);
    return block;
  }

  template <class Value>
  static Value At(const Floats& block, size_t offset) {
    // The offset is in bytes and must be a multiple of four: 64 is float 16. Copying the bytes
    // avoids reading floats through a pointer to another type.
    Value value;
    std::memcpy(static_cast<void*>(&value), &block[offset / sizeof(float)], sizeof value);
    return value;
  }

  std::unique_ptr<vPushContext> m_frame;
};

TEST_F(PassThrough, EachViewOfABlockGetsItsEyesNewestPose) {
  // The head moves after everything has been recorded.
  struct MovesTheHead : vRasterizerScheduler::LoopCallback {
    // Called by the scheduler during the next frame, later than the passes were recorded, so a
    // picture that shows the move can only have read its pose late.
    void ApplyOnFirstRender() override { headset->SetHeadPose(Matrix::Translation({0.25, 0, 0})); }
    vSimulatedHeadset* headset = nullptr;
  };
  vRasterizerManager::s_SLIVR = 1;
  UseHeadset();
  AddLateSquare();
  // The root views are declared after the pass that draws with them, and still apply to it.
  SetPasses({SensorPoses(), BothEyes(), RootView(0, 0, 0), RootView(0, 1, 0)}, EyeSlices());
  RunFrame();
  // At a distance of 2 a unit is 16 pixels wide, so the square takes 16 columns around 32. The
  // left eye, 0.25 to the left, sees it 4 columns further right, at 28 to 44, and the right eye
  // sees the opposite.
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(28, 44), Columns(20, 36)));

  const auto mover = std::make_shared<MovesTheHead>();
  mover->headset = m_headset.get();
  vGraphicsCore::PushRenderLoop(0, mover);
  RunFrame();
  // The head's 0.25 to the right moves both pictures 4 columns to the left.
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(24, 40), Columns(16, 32)));
  // The scheduler has let go of the callback after running it, so it cannot move the head again.
  EXPECT_EQ(mover.use_count(), 1);

  // The pose is reset but the headset is off, so the reset must not arrive: the last pose received
  // stays in use.
  m_headset->SetHeadPose(Matrix::kIdentity);
  m_headset->SwitchOn(false);
  RunFrame();
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(24, 40), Columns(16, 32)));

  m_request.passThroughContext = nullptr;
  RunFrame();
  // Without a context both slices are drawn from the plain camera, so the square is centred in
  // each.
  EXPECT_THAT(EyeExtents(), Each(Columns(24, 40))) << "the ordinary semantics";
}

TEST_F(PassThrough, EyeCamerasThatOwnARootViewEachNeedNoMultiview) {
  // Scaling the tracking space by 2 doubles the distance of each eye from the head, from 0.25 to
  // 0.5.
  const Context& context = UseHeadset(2, Matrix::Scaling({2, 2, 2}));
  AddLateSquare();
  // Slice 0 is drawn by camera 1 and slice 1 by camera 2, in a pass each.
  const auto eyePass = [](int slice) {
    return Pass("RenderSceneGraph", ZUN::Format(R"("Filters": ["A"], "RenderTargets": ["Eyes"], "CameraIndex": %d,
                                        "RenderTargetSlices": [%d], "ClearColor": [0, 0, 0, 1])",
                                                slice + 1, slice));
  };
  // The first two root views give each eye camera its own view. The other three each name
  // something that does not exist, a third view of two or a fourth camera of three, and must leave
  // the picture and the camera count alone.
  SetPasses({Pass("SensorUpdate", ""), SensorPoses(-1), RootView(1, 0, 1), RootView(2, 1, 2), RootView(0, 2, 0),
             RootView(3, 0, 0), RootView(0, 0, 3), eyePass(0), eyePass(1)},
            EyeSlices());
  RunFrame();
  // Half a unit is 8 columns, so the square is centred on 40 and 24.
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(32, 48), Columns(16, 32)));
  EXPECT_EQ(context.GetRenderSize(), ZUN::vTVec2<uint32_t>(kSize, kSize));
  EXPECT_EQ(context.GetCamerasCount(), 3u);
}

TEST_F(PassThrough, TheTransitionBlockCarriesANodesViewSpaceToTheNewestPose) {
  vRasterizerManager::s_SLIVR = 1;
  // Puts the recorded camera 3 units off, which is 48 columns and so takes the square out of the
  // picture unless the transition undoes it.
  Camera().SetViewMatrix(Matrix::Translation({3, 0, 0}));
  UseHeadset();
  // WorldViewMatrix still holds the camera's recorded view. The transition matrix has to stand to
  // its left, so that it carries the result on to the newest eye before the projection.
  WriteEffect(
      "Carried",
      {.vertex = "gl_Position = Camera.ProjMatrix * Transition.Matrix * Node.WorldViewMatrix * vec4(_SBPosition, 1.0);",
       .declarations = "<CONSTANT_BUFFER><NAME>PassThroughTransitionConstants</NAME></CONSTANT_BUFFER>"});
  const Material material = MakeMaterial("Carried");
  SetColor(material, kRed);
  AddSquare(material);
  SetPasses({SensorPoses(), RootView(0, 0, 0), RootView(0, 1, 0), BothEyes()}, EyeSlices());
  RunFrame();
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(28, 44), Columns(20, 36)));
}

TEST_F(PassThrough, TheDebugContextShiftsItsViewsFromTheSensorCamera) {
  vRasterizerManager::s_SLIVR = 1;
  m_request.passThroughContext = vPassThroughFactory::CreateDebugViveContext(257, 258, false);
  EXPECT_EQ(m_request.passThroughContext->GetSwapchainCount(), 1);
  vCamera& sensor = AddCamera();
  sensor.SetProjMatrix(ComputeOrthoMatrix(-32, 32, -32, 32, 1, 3));  // a pixel to a unit
  AddLateSquare({-8, -8, 8, 8});
  SetPasses({SensorPoses(), RootView(0, 0, 3), RootView(0, 1, 3), BothEyes(R"("CameraIndex": 1)")}, EyeSlices());
  // The second frame shows that the shift is taken from the sensor camera anew and does not add
  // up.
  for (int frame = 0; frame < 2; ++frame) {
    RunFrame();
    // A unit is a pixel here, so the views lie 4 units to either side of the centre.
    EXPECT_THAT(EyeExtents(), ElementsAre(Columns(20, 36), Columns(28, 44)));
  }
  // Ten units to the right are ten columns for both views. The -2 keeps the distance that a camera
  // from AddCamera has, so the square stays between the planes at 1 and 3.
  sensor.SetViewMatrix(Matrix::Translation({10, 0, -2}));
  RunFrame();
  EXPECT_THAT(EyeExtents(), ElementsAre(Columns(30, 46), Columns(38, 54)));
}

TEST_F(PassThrough, WithAStillHeadTheUpdaterWritesWhatTheSemanticsDo) {
  const Matrix headToWorld = Matrix::Rotation({0.6, 0.8, 0}, 0.5).Then(Matrix::Translation({1.1, 2.2, 3.3}));
  // With no distance between the eyes the one view has the pose of the head, so the camera below
  // can be given exactly the same view.
  Connect({.eyeDistance = 0});
  m_headset->SetHeadPose(headToWorld);
  // Sets the previous view along with the current one, so that "PrevViewProjMatrix" describes a
  // still head on both sides of the comparison.
  Camera().SetViewMatrix(m_options.previousViewMatrices[0] = headToWorld.Inverse());
  UseHeadset(1);
  SetPasses({SensorPoses(), RootView(0, 0, 0)});
  RunFrame();

  const vSemanticContext semantics = Semantics(0);
  for (const char* name : {"FullCamera", "ViewMatrix", "ViewInverseMatrix", "ViewInverseTransposeMatrix", "ProjMatrix",
                           "ProjInverseMatrix", "UnjitteredProjMatrix", "ViewProjMatrix", "ViewProjInverseMatrix",
                           "PrevViewProjMatrix", "EyeWorldPos", "EyeWorldPosLow", "EyeWorldPosHigh", "NearFarLogFactor",
                           "ViewFrustumPlanes", "ViewProj", "EyePosition"}) {
    Floats expected(1024, kUntouched);
    Evaluator(name)(semantics, expected.data());
    if (name == std::string("FullCamera")) {
      // The updater leaves these two members of the full block alone, the 16 floats of a matrix
      // and a pair, so they are expected untouched. offsetof counts bytes, hence the division by
      // 4.
      std::fill_n(&expected[offsetof(vFullCameraBlock, viewDelta) / 4], 16, kUntouched);
      std::fill_n(&expected[offsetof(vFullCameraBlock, screenSize) / 4], 2, kUntouched);
    }
    // A context with one view writes that, whichever is asked for.
    const auto updater = MakeUpdater("PassThroughCameraUpdater", semantics, name);
    // The comparison covers all 1024 floats, so it also catches a write past the end of the value.
    EXPECT_THAT(Written(*updater, 1), Pointwise(FloatNear(1e-3f), expected)) << name;
    // Eight bytes are too few for any of these values. The updater then has to skip the value
    // whole, not write the part that fits.
    EXPECT_THAT(Written(*updater, 0, 8), Each(kUntouched)) << name;
  }
  EXPECT_THAT(Written(*MakeUpdater("PassThroughCameraUpdater", semantics, "ScreenSize"), 0), Each(kUntouched));
}

TEST_F(PassThrough, UpdatersWriteTheViewsAndHowTheyMoved) {
  Connect({.eyeDistance = 0.5, .hasHighResolutionViews = true});
  UseHeadset(4);
  SetPasses({SensorPoses(), RootView(0, 0, 0), RootView(0, 1, 0), RootView(0, 2, 0), RootView(0, 3, 0)});
  RunFrame();
  // The first frame ran with the head at the origin and becomes the previous pose; the second has
  // the head one unit higher.
  m_headset->SetHeadPose(Matrix::Translation({0, 1, 0}));
  RunFrame();
  const auto matrixAt = [](const Floats& block, size_t offset) { return Matrix(At<ZUN::vMatrix44f>(block, offset)); };
  // The right eye now stands at (0.25, 1, 0), and its view matrix is the inverse of that.
  const Matrix rightView = Matrix::Translation({-0.25, -1, 0});

  const auto transition = MakeUpdater("PassThroughTransitionUpdater", Semantics(0));
  Floats block = Written(*transition, 1);
  EXPECT_TRUE(transition->CoversWholeBlock());
  // The camera's own view is the identity, so the transition is the whole view of the right eye.
  // Its inverse and the transpose of that follow at 64 bytes each, then the distance moved.
  EXPECT_EQ(matrixAt(block, 0), rightView);
  EXPECT_EQ(matrixAt(block, 64), rightView.Inverse());
  EXPECT_EQ(matrixAt(block, 128), rightView.Inverse().Transposed());
  EXPECT_EQ(At<ZUN::vVec4f>(block, 192), ZUN::vVec4f(0.25f, 1, 0, 0));
  EXPECT_EQ(At<Matrix>(Written(*MakeUpdater("PassThroughOcclusionWorldView", Semantics(0)), 1), 0), rightView);

  // Two of the four records fit. The camera's stereo type chooses the previous view of both: here the fourth's.
  m_request.cameras[2]->SetStereoType(vCamera::E3DStereoType::FourthView);
  block = Written(*MakeUpdater("PassThroughCameraUpdater", Semantics(2), "SinglePassCameras"), 0);
  const auto eyes = At<vSinglePassStereoCB>(block, 0).eyes;
  EXPECT_THAT(Floats(block.begin() + sizeof eyes / 4, block.end()), Each(kUntouched));
  // The y of 1 is the rise of the head, so the offset is measured from the camera's own place and
  // includes how far the head has moved.
  EXPECT_EQ(eyes[0].offsetFromHead, ZUN::vVec4f(-0.25f, 1, 0, 0));
  EXPECT_EQ(Matrix(eyes[1].view), rightView);
  EXPECT_EQ(Matrix(eyes[1].headToEye), rightView);
  // Left, bottom, width and height of the view at a distance of 1.
  EXPECT_EQ(eyes[1].nearRectangle, ZUN::vVec4f(-1, -1, 2, 2));
  // The first frame's right eye, without the later rise, followed by each record's own projection.
  for (const auto& eye : eyes) EXPECT_EQ(eye.prevViewProj, ZUN::vMatrix44f::Translation({-0.25f, 0, 0}).Then(eye.proj));
}

TEST_F(PassThrough, TheOcclusionPassageLeadsFromOneEyesNewestPoseToTheOthers) {
  constexpr char kName[] = "PassThroughOcclusionCamera";
  UseHeadset();
  SetPasses({SensorPoses(), RootView(1, 0, 1), RootView(2, 1, 2)});
  RunFrame();
  vSemanticContext semantics = Semantics(2);
  // The updater needs an occlusion context, and without one there is nothing to build.
  EXPECT_FALSE(MakeUpdater(kName, semantics));

  // The context comes from the occlusion system and has to go back to it, hence the deleter.
  const std::unique_ptr<vOcclusionContext, decltype(&vOcclusionSystem::DeleteContext)> occlusion(
      vOcclusionSystem::CreateContext(), vOcclusionSystem::DeleteContext);
  semantics.occlusionContext = occlusion.get();
  occlusion->cameras = {m_request.cameras[1].Get(), vCamera::CreateInstance()};
  EXPECT_FALSE(MakeUpdater(kName, semantics)) << "the second is not the request's";

  occlusion->cameras.back() = m_request.cameras[2].Get();
  const auto updater = MakeUpdater(kName, semantics);
  ASSERT_TRUE(updater && updater->CoversWholeBlock());
  // From the left eye back to the head is -0.25, and from there into the right eye another -0.25.
  EXPECT_EQ(At<ZUN::vMatrix44f>(Written(*updater, 0), 0), ZUN::vMatrix44f::Translation({-0.5f, 0, 0}));

  semantics.passThroughContext = nullptr;
  EXPECT_FALSE(MakeUpdater(kName, semantics));
}

TEST_F(PassThrough, OutsideItsModeThereAreNoUpdaters) {
  const ZUN::vRefPtr<vCamera> stranger = vCamera::CreateInstance();
  for (const char* name :
       {"PassThroughCameraUpdater", "PassThroughTransitionUpdater", "PassThroughOcclusionWorldView"}) {
    m_request.passThroughContext = nullptr;
    EXPECT_FALSE(MakeUpdater(name, Semantics(0))) << name;
    // The null context is an object, not a null pointer, and has to be refused as well.
    m_request.passThroughContext = GetNullPassThroughContext();
    EXPECT_FALSE(MakeUpdater(name, Semantics(0))) << name;
    UseHeadset();
    vSemanticContext semantics = Semantics(0);
    // Here the context is a real one, but the camera is not among the request's, so no view
    // belongs to it.
    semantics.camera = stranger.Get();
    EXPECT_FALSE(MakeUpdater(name, semantics)) << name;
  }
}

TEST_F(PassThrough, AHostCanDeriveACamerasViewsAndSeeThemAsCameras) {
  struct Raised : Context::CameraViewsUpdater {
    void Update(const Context::BaseToLatest& root, Context::BaseToLatest& view) override {
      // Everything is taken over from the root, and then the view alone is replaced. Moving the
      // world down by 5 ahead of the root's view raises the camera by 5.
      view.latest = root.latest;
      view.latest[Context::kView] = Matrix::Translation({0, -5, 0}).Then(root.latest[Context::kView]);
    }
  };
  // The camera is given a pointer to this, so it has to live as long as the frames below. Its id
  // of 7 selects the updater registered next.
  const vCameraBuildData data{.semanticId = 7};
  EXPECT_TRUE(vPassThroughFactory::RegisterCameraViewsSemantic(
      7, [](const Context&, const vCameraBuildData&) -> std::unique_ptr<Context::CameraViewsUpdater> {
        return std::make_unique<Raised>();
      }));
  // An id that is taken is refused, and the first registration stays.
  EXPECT_FALSE(vPassThroughFactory::RegisterCameraViewsSemantic(7, nullptr));
  m_request.cameras[2]->SetBuildData(&data);
  AddCamera();  // follows no root view
  m_request.passThroughContext =
      vPassThroughFactory::CreateOpenVRHMDContext(Matrix::kIdentity, {0.5, 0}, {1, 100}, 1, 2, true);
  SetPasses({SensorPoses(), RootView(0, 0, 0), RootView(0, 1, 0)});
  RunFrame();

  vPassThroughUnsafeContext& context = *m_request.passThroughContext->GetUnsafe();
  const auto position = [&](uint32_t camera, uint32_t view) {
    const vSemanticContext& semantics = context.GetSemanticContext(camera, 0, view);
    EXPECT_EQ(semantics.camera, (*semantics.cameras)[camera]);
    return semantics.camera->GetPosition();
  };
  // Called for its side effect of building m_frame.
  Semantics(0);
  // Setting the same push context again must give the same answers, with nothing applied twice.
  for (int attempt = 0; attempt < 2; ++attempt) {
    context.SetPushContext(m_frame.get());
    // The root views name camera 0, and camera 1 follows them: view 1 is the right eye.
    EXPECT_EQ(position(1, 1), ZUN::vVec3d(0.25, 0, 0));
    // Camera 3 follows no root view and keeps its own position.
    EXPECT_EQ(position(3, 0), ZUN::vVec3d(0, 0, 2));
    EXPECT_EQ(position(2, 1), ZUN::vVec3d(0.25, 5, 0));
  }
  // The 0.5 given to the factory arrives as a shift after the projection.
  EXPECT_TRUE(IsNear(context.GetSemanticContext(0, 0, 0).camera->GetProjMatrix(),
                     m_projection.Then(Matrix::Translation({0.5, 0, 0}))));
  EXPECT_EQ(context.GetSemanticContext(0, 1, 0).camera, nullptr);

  m_headset->SetHeadPose(Matrix::Translation({0, 0, 1}));
  RunFrame();
  // The push context is not set again, so the semantics must have taken the new pose from the
  // frame itself.
  EXPECT_EQ(position(1, 1), ZUN::vVec3d(0.25, 0, 1));
}

}  // namespace
