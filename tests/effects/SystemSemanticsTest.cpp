/*
 * Checks the built-in semantics of vSemanticManager, the functions that copy camera, node, light
 * and voxel values into shader memory, against values computed separately with GLM. The fixture
 * registers the semantics, fills one camera, one set of options and one context, and drops the
 * records again when the test ends. Evaluate looks a semantic up by name, runs its function on
 * that context and hands the written bytes back as floats. Memory is filled with a marker value
 * first, so a test can tell a value that was written from one that was left alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <set>

#include "effects/vSemanticContext.h"
#include "effects/vSemanticManager.h"
#include "scene/vRenderMatrix.h"
#include "scene/vRenderingOptions.h"
#include "scene/vSinglePassStereoCB.h"
#include "support/LogCapture.h"

namespace {

using glm::dmat4;
using glm::dvec3;
using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;
using Floats = std::vector<float>;

/// What a destination holds where nothing was written.
constexpr float kUntouched = -777.0f;

// GLM's columns are the engine's rows, so the two have the same bytes, and products read in reverse.
ZUN::vMatrix44d ToEngine(const dmat4& matrix) {
  // The engine multiplies row vectors, so its view times projection is projection * view in the
  // GLM expressions of these tests. The copy needs no transposing, as both sides hold 16 doubles.
  ZUN::vMatrix44d result;
  std::memcpy(result.m, glm::value_ptr(matrix), sizeof result.m);
  return result;
}

// Each matrix adds 16 floats, narrowed from double, so a block of several matrices is the list of
// them in memory order.
Floats Of(std::initializer_list<dmat4> matrices) {
  Floats floats;
  for (const dmat4& matrix : matrices) floats.insert(floats.end(), glm::value_ptr(matrix), glm::value_ptr(matrix) + 16);
  return floats;
}

// The left side is taken by value, so the operands of a longer sum stay unchanged.
Floats operator+(Floats a, const Floats& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pointwise compares the lengths too, so a semantic with a wrong registered size fails even if its
// leading floats agree.
auto Near(const Floats& expected) { return Pointwise(FloatNear(2e-4f), expected); }

dmat4 Move(double x, double y, double z) { return glm::translate(dmat4(1), {x, y, z}); }
// The matrix that carries normals; it differs from the matrix itself as soon as that scales
// unevenly, as `world` does.
dmat4 InverseTranspose(const dmat4& matrix) { return transpose(inverse(matrix)); }

class SystemSemanticsTest : public testing::Test {
 protected:
  // The member initializers have run by now, so the camera exists. The context gets plain pointers
  // to the camera and the options, which are declared before it and so outlive it.
  SystemSemanticsTest() {
    vSemanticManager::RegisterSystemSemantics();
    camera->SetViewAndProjMatrix(ToEngine(view), ToEngine(projection));
    camera->SetUnjitteredProjMatrix(ToEngine(unjittered));
    // The first entry serves the camera as it is created, and the third one a camera of the right
    // eye.
    options.previousViewMatrices = {ToEngine(previous), ToEngine(Move(1, 0, 0)), ToEngine(Move(2, 0, 0))};
    context.camera = camera.Get();
    context.renderingOptions = &options;
    context.worldMatrix = vRenderMatrix::CreateVolatile(ToEngine(world));
    context.viewportWidth = 640;
    context.viewportHeight = 480;
  }

  // The records live in the manager and not in the fixture, so they are dropped here before the
  // next test registers them again.
  ~SystemSemanticsTest() override { vSemanticManager::DestroyRecords(); }

  /// The semantic's value, written to an odd address. It must keep within its registered size, or else within `bytes`.
  Floats Evaluate(const char* name, size_t bytes = 0) {
    // The lookup is checked without ending the test, since a function that returns a value cannot
    // use the ASSERT macros.
    uint16_t index = 0;
    uint32_t frequency = 0;
    EXPECT_EQ(vSemanticManager::GetSemantic(name, index, frequency), kStatusOk) << name;
    // One float more than the semantic may write stands at the end as a guard. A matrix of 64
    // bytes gets 17 floats, of which 16 are returned.
    Floats value(std::max<size_t>(bytes, vSemanticManager::GetValueSize(index)) / sizeof(float) + 1, kUntouched);

    const size_t size = value.size() * sizeof(float);
    // The vector's storage is aligned, so its second byte lies at an odd address, where a function
    // that stores whole floats or vectors through a cast pointer may go wrong. The marker is
    // copied in and the result copied out bytewise.
    std::vector<char> memory(size + 1);
    std::memcpy(&memory[1], value.data(), size);
    vSemanticManager::GetFunction(index)(context, &memory[1]);
    std::memcpy(value.data(), &memory[1], size);

    // A changed guard means that the function wrote past its size.
    EXPECT_EQ(value.back(), kUntouched) << name;
    value.pop_back();
    return value;
  }

  // The order of these members matters: `previous` is made from `view`, and `projection` from
  // `unjittered`.
  const dmat4 view = glm::lookAt(dvec3(3, 4, 5), dvec3(0, 1, 0), dvec3(0, 1, 0));
  const dmat4 previous = Move(0.5, 0, 0) * view;
  const dmat4 unjittered = glm::perspective(1.0, 1.5, 1.0, 100.0);
  // The jitter is a small shift after projection, which lets the tests tell the two projections
  // apart.
  const dmat4 projection = Move(0.01, 0.02, 0) * unjittered;
  const dmat4 world = glm::scale(glm::rotate(Move(1, 2, 3), 0.7, dvec3(1, 2, 0)), {2, 3, 0.5});

  test::LogCapture log;
  ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
  vRenderingOptions options;
  vSemanticContext context;
};

TEST_F(SystemSemanticsTest, MatchIndependentlyComputedValues) {
  const dmat4 lightView = Move(0, -3, 1), lightProjection = glm::ortho(-2., 2., -3., 3., 1., 9.),
              passage = Move(7, 8, 9);
  options.shadowViewMatrices[0] = ToEngine(lightView);
  options.shadowProjMatrices[0] = ToEngine(lightProjection);
  options.shadowPassageMatrix = ToEngine(passage);
  options.lightNearFarDirRadius = {1, 2, 3, 4};
  options.cascadeFarDistances = {1, 2, 4, 8, 16, 32, 64, 128};
  // The option is an integer that carries the bits of a float. 2.5 must come out again, not the
  // integer converted to a number.
  options.cloudShadow = std::bit_cast<uint32_t>(2.5f);
  context.deltaTime = 0.25f;

  const dmat4 viewProjection = projection * view, worldView = view * world;
  // The planes lie at 1 and 100. The third factor, 0.21715, equals 1 / ln(100), and the ratios are
  // (100 + 1) / (100 - 1) and -2 * 100 * 1 / (100 - 1).
  const Floats eye{3, 4, 5}, nearFar{1, 100, 0.21715f}, ratio{101.f / 99, -200.f / 99};
  // FullCamera is ten matrices followed by three rows of four floats. The marker stands where a
  // vector of three leaves a gap, so the function must skip those floats and not clear them.
  const std::pair<const char*, Floats> cases[] = {
      {"FullCamera",
       Of({view, projection * previous, previous * inverse(view), projection, viewProjection, inverse(view),
           inverse(projection), inverse(viewProjection), InverseTranspose(view), unjittered}) +
           eye + Floats{kUntouched} + nearFar + Floats{kUntouched, 640, 480} + ratio},
      {"FullNode", Of({world, InverseTranspose(world), worldView, InverseTranspose(worldView)})},
      {"DeltaTime", {0.25f}},
      {"ViewMatrix", Of({view})},
      {"PrevViewProjMatrix", Of({projection * previous})},
      {"ViewDeltaMatrix", Of({previous * inverse(view)})},
      {"UnjitteredProjMatrix", Of({unjittered})},
      {"ProjMatrix", Of({projection})},
      {"ViewProjMatrix", Of({viewProjection})},
      {"ViewProj", Of({viewProjection})},
      {"ViewInverseMatrix", Of({inverse(view)})},
      {"ProjInverseMatrix", Of({inverse(projection)})},
      {"ViewProjInverseMatrix", Of({inverse(viewProjection)})},
      {"ViewInverseTransposeMatrix", Of({InverseTranspose(view)})},
      {"EyeWorldPos", eye},
      {"EyePosition", eye},
      {"EyeViewPos", {0, 0, 0}},
      {"ScreenSize", {640, 480}},
      {"NearFarLogFactor", nearFar},
      {"ProjectionRatio", ratio},
      {"World", Of({world})},
      {"WorldMatrix", Of({world})},
      {"WorldMatrix2D", Of({world})},
      {"WorldViewMatrix", Of({worldView})},
      {"WorldInverseTransposeMatrix", Of({InverseTranspose(world)})},
      {"WorldViewInverseTransposeMatrix", Of({InverseTranspose(worldView)})},
      {"ObjectViewToLightProj", Of({lightProjection * lightView * inverse(view)})},
      {"LightProjMatrix", Of({lightProjection})},
      {"MultiShadowPassageMatrix", Of({passage * inverse(view)})},
      {"LightNearFarDirRadius", {1, 2, 3, 4}},
      {"CascadedPlanes", {1, 2, 4, 8, 16, 32, 64, 128}},
      {"CloudShadow", {2.5f}},
      {"OcclusionCamera", Of({dmat4(1)})},
  };
  for (const auto& [name, expected] : cases) EXPECT_THAT(Evaluate(name), Near(expected)) << name;

  // This value is a matrix of doubles, so the returned floats are just its raw bytes. All 128 of
  // them must equal the view's, without a rounding through float.
  EXPECT_EQ(std::memcmp(Evaluate("OcclusionWorldView").data(), glm::value_ptr(view), sizeof view), 0);
  // The right eye reads the third previous view, Move(2, 0, 0).
  camera->SetStereoType(vCamera::E3DStereoType::Right);
  EXPECT_THAT(Evaluate("PrevViewProjMatrix"), Near(Of({projection * Move(2, 0, 0)})));

  // An orthographic projection has no ratio to give, so both values become zero.
  camera->SetProjMatrix(ToEngine(lightProjection));
  EXPECT_THAT(Evaluate("ProjectionRatio"), ElementsAre(0, 0));
  // Planes in view space, with their normals pointing inwards, in the order near, far, left,
  // right, bottom, top. A point at z = -5 gives 5 - 1 = 4 for the near plane and -5 + 9 = 4 for
  // the far one, so it lies inside both.
  EXPECT_THAT(Evaluate("ViewFrustumPlanes"),
              Near({0, 0, -1, -1, 0, 0, 1, 9, 1, 0, 0, 2, -1, 0, 0, 2, 0, 1, 0, 3, 0, -1, 0, 3}));
}

TEST_F(SystemSemanticsTest, WriteNothingWithoutTheirInputs) {
  const std::set<std::string> selfSufficient = {"ElapsedTime",
                                                "DeltaTime",
                                                "ProjectionRatio",
                                                "World",
                                                "WorldMatrix2D",
                                                "WorldMatrix",
                                                "WorldInverseTransposeMatrix"};
  // The context is now empty but for the stereo flag, while `complete` keeps the filled one.
  const vSemanticContext complete = std::exchange(context, {.stereo = true});
  uint32_t count = 0;
  for (; const char* name = vSemanticManager::GetSemanticName(count); ++count) {
    // With every input present but no destination, a function has to return without writing.
    vSemanticManager::GetFunction(count)(complete, nullptr);
    // The others are given at least 64 bytes, so the check does not run on an empty list, which
    // Each would accept.
    if (selfSufficient.contains(name))
      EXPECT_THAT(Evaluate(name), Each(testing::Ne(kUntouched))) << name;
    else
      EXPECT_THAT(Evaluate(name, 64), Each(kUntouched)) << name;
  }
  // Guards against a list that ends early, which would let the loop pass with little checked.
  EXPECT_EQ(count, 49u);
  EXPECT_EQ(Evaluate("WorldMatrix2D"), Of({dmat4(1)}));

  // Each evaluation moves the time on by 0.01. The first is stored on its own, because the order
  // in which one call's arguments are evaluated is not fixed.
  const float before = Evaluate("ElapsedTime")[0];
  EXPECT_FLOAT_EQ(Evaluate("ElapsedTime")[0], before + 0.01f);
}

// A node's block takes no defaults under the parts that these write, so they must write them whenever there is a camera.
TEST_F(SystemSemanticsTest, NodeSemanticsWriteTheirWholeValueWithACameraAlone) {
  const vSemanticContext complete = std::exchange(context, {});
  // The rendering options and the viewport stay unset, so a node semantic must not depend on them.
  context.camera = complete.camera;
  context.worldMatrix = complete.worldMatrix;
  uint32_t nodeCount = 0;
  for (uint32_t index = 0; const char* name = vSemanticManager::GetSemanticName(index); ++index) {
    uint16_t found = 0;
    uint32_t frequency = 0;
    ASSERT_EQ(vSemanticManager::GetSemantic(name, found, frequency), kStatusOk);
    if (!(frequency & vSemanticManager::kPerNode)) continue;
    ++nodeCount;
    EXPECT_THAT(Evaluate(name), Each(testing::Ne(kUntouched))) << name;
  }
  // Without this count the test would pass if no semantic carried the per-node flag.
  EXPECT_EQ(nodeCount, 7u);
}

TEST_F(SystemSemanticsTest, KeepTheirPrecisionFarFromTheOrigin) {
  // Floats near this number lie 8 apart, so a product of matrices that were narrowed first would
  // lose the 0.25. In double the two large offsets cancel exactly.
  constexpr double kFar = 123456789.125;
  camera->SetViewMatrix(ToEngine(Move(-kFar, 0, 0)));
  context.worldMatrix = vRenderMatrix::CreateVolatile(ToEngine(Move(kFar + 0.25, 0, 0)));

  EXPECT_EQ(Evaluate("WorldViewMatrix"), Of({Move(0.25, 0, 0)}));
  // The position is split over two floats, for example 123456792 and -2.875, whose sum in double
  // is the exact value.
  EXPECT_EQ(double{Evaluate("EyeWorldPosHigh")[0]} + Evaluate("EyeWorldPosLow")[0], kFar);
}

TEST_F(SystemSemanticsTest, FlattenedNodeKeepsAUsableNormalMatrix) {
  context.worldMatrix = vRenderMatrix::CreateVolatile(ToEngine(glm::scale(dmat4(1), {2, 3, 0})));
  // A scale of zero has no inverse, so the matrix of cofactors takes its place. Its one entry is 2
  // * 3 = 6, which still turns normals along z, though not at unit length.
  dmat4 cofactors(0);
  cofactors[2][2] = 6;
  EXPECT_EQ(Evaluate("WorldInverseTransposeMatrix"), Of({cofactors}));
}

TEST_F(SystemSemanticsTest, FullNodeLeavesTheMatricesThatTheProgramDoesNotRead) {
  // One bit stands for a row of four floats. Bit 5 is the second row of the second matrix, which
  // is then written whole; bits 8 to 11 are the third matrix. The first and fourth stay untouched.
  constexpr uint64_t kOneRowOfTheWorldInverse = 1 << 5, kTheWorldViewRows = 0xF00;
  context.destinationReads = kOneRowOfTheWorldInverse | kTheWorldViewRows;
  const Floats untouched(16, kUntouched);
  EXPECT_THAT(Evaluate("FullNode"), Near(untouched + Of({InverseTranspose(world), view * world}) + untouched));
}

TEST_F(SystemSemanticsTest, ChannelsStopAtTheEndOfTheDeclaredArray) {
  for (const float channels : {1.f, 2.f, 3.f}) {
    const ZUN::vSmartPtr<vLight> light = ZUN::MakeSmartPtr<vLight>();
    light->SetLightedChannels(std::bit_cast<uint32_t>(channels));
    options.lightList0.Append(light);
  }
  // An element takes 16 bytes, so 32 bytes hold two and the third light must be dropped. Evaluate
  // still offers 48, which makes a write beyond the declared array visible.
  context.destinationSize = 32;
  // Here the underscore is the marker value, not the matcher that accepts anything.
  constexpr float _ = kUntouched;
  EXPECT_THAT(Evaluate("Point.Channels", 48), ElementsAre(1, _, _, _, 2, _, _, _, _, _, _, _));
  EXPECT_THAT(Evaluate("Spot.Channels", 48), Each(_));
}

TEST_F(SystemSemanticsTest, VoxelMatricesMapTheBox) {
  options.voxelBoxMin = {1, 2, 3};
  options.voxelBoxMax = {3, 6, 9};
  // The unit cube is scaled by the box's size (2, 4, 6) and moved to its lowest corner, so (1, 1,
  // 1) lands on (3, 6, 9).
  const dmat4 voxelToView = view * glm::scale(Move(1, 2, 3), {2, 4, 6});
  EXPECT_THAT(Evaluate("VoxelTransfoVoxelToView"), Near(Of({voxelToView})));
  EXPECT_THAT(Evaluate("VoxelTransfoViewToVoxel"), Near(Of({inverse(voxelToView)})));
  // The last column is where the voxel origin, the box's lowest corner, lies in view space. The
  // fourth value, 2, is the box's extent along x.
  const glm::vec4 corner = voxelToView[3];
  EXPECT_THAT(Evaluate("ViewVoxelBoundingBox"), Near({corner.x, corner.y, corner.z, 2}));

  const dvec3 centre(2, 4, 6);
  // Three views look along x, y and z, each from one unit outside the box. The first stands at x =
  // 0, so the box reaches from depth 1 to 3. Points come in the space of that first view, so its
  // own matrix cancels out and the other two go through `toWorld`.
  const dmat4 toWorld = inverse(glm::lookAt({0, 4, 6}, centre, {0, 0, 1}));
  EXPECT_THAT(Evaluate("VoxelTransfoViewToViewProj"),
              Near(Of({glm::ortho(-2., 2., -3., 3., 1., 3.),
                       glm::ortho(-1., 1., -3., 3., 1., 5.) * glm::lookAt({2, 1, 6}, centre, {0, 0, 1}) * toWorld,
                       glm::ortho(-1., 1., -2., 2., 1., 7.) * glm::lookAt({2, 4, 2}, centre, {0, 1, 0}) * toWorld})));
}

TEST_F(SystemSemanticsTest, SinglePassCamerasFollowTheViewOffset) {
  const auto eyeRecord = [](const dmat4& eye) {
    // An eye takes 832 bytes: three matrices of 64 and 160 floats of filler. The filler shows that
    // the rest of the record is copied as it stands.
    return Of({eye, inverse(eye), InverseTranspose(eye)}) + Floats((832 - 3 * 64) / sizeof(float), 5.f);
  };
  Floats block = eyeRecord(view) + eyeRecord(previous);
  vSinglePassStereoCB stereo;
  std::memcpy(static_cast<void*>(&stereo), block.data(), sizeof stereo);
  options.singlePassStereo = &stereo;
  // The block is set, but the mode is not single-pass stereo, so nothing may be written.
  EXPECT_THAT(Evaluate("SinglePassCameras"), Each(kUntouched));

  options.stereoMode = vRenderingOptions::kSinglePassStereo;
  EXPECT_EQ(Evaluate("SinglePassCameras"), block);

  // With an offset, the three matrices of each eye are worked out again, and the filler must still
  // come through.
  camera->SetViewOffsetMatrix(ToEngine(world));
  EXPECT_THAT(Evaluate("SinglePassCameras"), Near(eyeRecord(view * world) + eyeRecord(previous * world)));
}

}  // namespace
