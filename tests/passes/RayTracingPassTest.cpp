/*
 * Draws small scenes both by rasterisation and by tracing rays, then compares the two pictures or
 * samples a few traced pixels. The fixture writes its passes as JSON: one builds an acceleration
 * structure, one traces it, and the ordinary scene pass comes last. Trace runs a frame, keeps the
 * back buffer and returns the traced target, which CountDifferences and Columns evaluate. Tests
 * change nodes, materials, shader files or passes between frames and look at pixels, build
 * counters, the shader binding table and the log. In the traced picture a miss is black, and a hit
 * that runs no closest-hit shader is white.
 */
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>

#include "core/vVertexDeclaration.h"
#include "core/vVertexSemantics.h"
#include "frame/vAccelerationStructure.h"
#include "frame/vExecuteContext.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "passes/vPassRuntimeResource.h"
#include "passes/vPassSystemRuntime.h"
#include "shaders/vShaderBuilder.h"
#include "support/EngineDataCopy.h"
#include "support/EngineTest.h"
#include "vPrimitiveCaches.h"
#include "vShaderBindingTable.h"

namespace test {
namespace {

using namespace pixels;
using testing::HasSubstr;

// Three upright bands with gaps between them, so that the sample points of Columns, at -0.75, 0
// and 0.75, each fall inside exactly one band.
constexpr Quad kLeft{.right = -0.5f}, kMiddle{.left = -0.25f, .right = 0.25f}, kRight{.left = 0.5f};

/// The scene is rasterised into the back buffer, and traced into "Traced" with the shipped "RayCast".
class RayTracingPassTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // GTEST_SKIP returns from SetUp, so without ray tracing neither Configure nor the test body
    // runs.
    if (!gfx::Backend::Get()->device.HasRayTracing()) GTEST_SKIP() << "no ray tracing";
    Configure();
  }

  // The keys go in as the last members of the object, so they must not be empty or end in a comma.
  static std::string BuildPass(const std::string& structure = "Scene",
                               const std::string& keys = R"("RequireRTMaterial": true)") {
    return R"({"Action": "CreateBVH", "Filters": ["A"], "AS": ")" + structure + "\", " + keys + "}";
  }

  /// `keys` may give "PartialPrepare", which is true otherwise.
  static std::string TracePass(const std::string& keys = "") {
    // The keys stand before the fixed members, so they must end in a comma. A key given here that
    // is also a fixed member, such as "MaterialName", comes first in the object, and the tests
    // rely on the first one winning.
    const bool isPartial = keys.find(R"("PartialPrepare")") == std::string::npos;
    return R"({"Action": "TraceRays", )" + keys + R"( "AS": "Scene", "MaterialName": "RayCast", "Inputs": ["Traced"],
              "RaytraceOutput": "Traced")" +
           (isPartial ? R"(, "PartialPrepare": true})" : "}");
  }

  void Configure(std::vector<std::string> passes = {BuildPass(), TracePass()}) {
    // The list was taken by value, so the scene pass is added to a copy. Callers give just the
    // build and trace passes.
    passes.push_back(ScenePass());
    SetPasses(passes, R"({"Name": "Scene", "Type": "AS"}, {"Name": "Other", "Type": "AS"},
        {"Name": "Traced", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "Access": "WRITE_ONLY",
         "SizeReference": "BackBuffer", "Width": 1, "Height": 1})");
  }

  // The colour is multiplied with the texture when there is one. Without a texture the option
  // "Textured" stays off and the colour alone decides.
  static Material Unlit(Pixel color, const Texture& texture = nullptr) {
    Material material = MakeMaterial("Unlit");
    SetColor(material, color);
    if (texture) {
      material->EnableOption("Textured");
      material->SetParameterTexture("ColorMap", texture.Get());
    }
    return material;
  }

  Picture Trace() {
    // Render has to come first, because it runs the frame that fills "Traced".
    m_rasterised = Render();
    return ReadTarget("Traced");
  }

  /// Runs a frame, and counts the pixels in which its two pictures differ.
  size_t CountDifferences() {
    const Picture traced = Trace();
    // If all rays missed and the raster picture were black too, zero differences would prove
    // nothing, so an entirely black traced picture fails here.
    EXPECT_LT(traced.Count(kBlack), kSize * kSize) << "nothing was hit";
    size_t count = 0;
    for (size_t i = 0; i < traced.Pixels().size(); ++i)
      count += !IsAbout(m_rasterised.Pixels()[i]).Matches(traced.Pixels()[i]);
    return count;
  }

  static std::vector<Pixel> Columns(const Picture& picture) {
    return {picture.AtClip(-0.75, 0), picture.AtClip(0, 0), picture.AtClip(0.75, 0)};
  }

  // Looks the structure up anew at each call, so a test that has called Configure again does not
  // hold on to the structure of earlier passes. The name must be one that Configure declares as an
  // "AS", since the result is dereferenced unchecked.
  vAccelerationStructure& Structure(const char* name = "Scene") {
    return *m_request.passSystemRuntime->ResolveResource(ZUN::HashName(name))->GetAS();
  }
  // The counters add up over frames, so tests compare running totals, not the work of one frame.
  static gfx::AccelerationStructures::Statistics Builds() {
    return gfx::Backend::Get()->programs->rayTracing.GetStatistics();
  }

  /// A material of a new effect, with these bodies for its hit stage and its fragment stage.
  Material HitMaterial(const std::string& name, const std::string& stage, const std::string& hit,
                       const std::string& fragment = "color = vec4(1);") {
    // The stage is used as the tag name, and the hit body goes into a file of its own called after
    // the effect. A second call with the same name overwrites both files, which is how a test
    // edits a shader that is in use.
    WriteEffect(name, {.fragment = fragment,
                       .declarations = "<TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><NAME>Default</NAME><" + stage +
                                       ">SBRayHit " + name + "Hit</" + stage + "></RAYTRACING_PASS></TECHNIQUE>"});
    m_files.Write(name + "Hit.glsl", "layout(location = 0) rayPayloadInEXT vec4 Color;\nvoid main() {" + hit + "}");
    Material material = MakeMaterial(name.c_str());
    material->SetTechnique("Default");
    return material;
  }

  // The back buffer of the latest Trace. A plain RunFrame leaves it as it was, so compare it only
  // right after Trace.
  Picture m_rasterised;
};

TEST_F(RayTracingPassTest, MatchesTheRasteriserThroughCompactionAndAfterAMove) {
  const Material textured = Unlit(kWhite, MakeTexture({kRed, kGreen, kBlue, kYellow}, 2));
  vNode3D* node = AddNode(
      MakeGeometry(textured, {MakeTriangles({{-0.83f, -0.61f, 0}, {0.37f, -0.29f, 0.3f}, {-0.21f, 0.77f, -0.4f}})}));
  // The quad cuts through the triangle: in this quadrant the triangle's z runs from about 0.03 at
  // the centre of the view to 0.3 at its corner, on both sides of 0.125. Which surface is in front
  // thus changes within the overlap, and both renderers must agree on it.
  AddQuad(Unlit(kCyan), {.left = 0, .top = 0, .z = 0.125f});

  EXPECT_EQ(CountDifferences(), 0u);
  const handletd<vSBT> table = Structure().GetSBT()->GetTable();
  // The call above was frame 1. Compaction shows up in frame 5 and moves the bottom structures to
  // new addresses, so the top structure, which refers to them, has to be built a second time. The
  // pictures must match before, during and after the switch.
  for (uint32_t frame = 2; frame <= 8; ++frame) {
    EXPECT_EQ(CountDifferences(), 0u) << frame;
    EXPECT_EQ(Builds().compactions, frame < 5 ? 0u : 1u) << frame;
    EXPECT_EQ(Builds().topBuilds, frame < 5 ? 1u : 2u) << frame;
  }

  const Picture before = m_rasterised;
  node->SetWorldTransform(ZUN::vMatrix44d::Translation({0.25, -0.125, 0}));
  EXPECT_EQ(CountDifferences(), 0u);
  // Shows that the move was visible; otherwise two unchanged pictures would also have no
  // differences.
  EXPECT_NE(m_rasterised, before);
  EXPECT_EQ(Builds().topBuilds, 3u);
  // The transform belongs to the instance in the top structure, so a move rebuilds that one alone.
  // The geometry is not built again, and the table keeps its handle.
  EXPECT_EQ(Builds().bottomBuilds, 2u);
  EXPECT_EQ(Structure().GetSBT()->GetTable(), table);
}

TEST_F(RayTracingPassTest, MaterialsKeepTheirShadersConstantsAndTexturesAsOthersComeAndGo) {
  vNode3D* first = AddQuad(Unlit(kRed), kLeft);
  const Material middle = Unlit(kWhite, MakeTexture({kGreen}));
  AddQuad(middle, kMiddle);
  AddQuad(HitMaterial("Blue", "CLOSEST_HIT_STAGE", "Color = vec4(0, 0, 1, 1);"), kRight);
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kRed, kGreen, kBlue));

  RemoveNode(first);
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kBlack, kGreen, kBlue));
  // The record of the removed material is gone, and the two that remain must still lead to their
  // own shaders and textures.
  EXPECT_EQ(Structure().GetSBT()->GetHitGroups().records.size(), 2u);

  // Yellow (255, 255, 0) times magenta (255, 0, 255) is red (255, 0, 0), so the left column is
  // right only if the new material gets both its own constant and its own texture. The middle
  // material is changed in place at the same time, and must lose its green texture and turn cyan.
  AddQuad(Unlit(kYellow, MakeTexture({kMagenta})), kLeft);
  SetColor(middle, kCyan);
  middle->DisableOption("Textured");
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kRed, kCyan, kBlue));
}

TEST_F(RayTracingPassTest, AStripWithARestartIsTracedWithItsCoverageFacingAndAttributes) {
  constexpr uint16_t kRestart = 0xFFFF;
  // Two strips of two triangles each. Without the restart, triangles would span the gap between
  // vertices 3 and 4 and cover pixels that must stay black.
  const std::vector<uint16_t> indices = {0, 1, 2, 3, kRestart, 4, 5, 6, 7};
  vPrimitive* strip = MakeTriangles({{-1, 0.5f, 0},
                                     {-1, -0.5f, 0},
                                     {-0.5f, 0.5f, 0},
                                     {-0.5f, -0.5f, 0},
                                     {0.5f, 1, 0},
                                     {0.5f, 0, 0},
                                     {1, 1, 0},
                                     {1, 0, 0}});
  // The primitive comes prepared. Its buffers and counts are changed between UnPrepare and
  // Prepare, so that the new data is what gets drawn and traced.
  strip->UnPrepare();
  strip->CreateIndices(indices.size(), vIndexFormat::UInt16);
  std::ranges::copy(indices, static_cast<uint16_t*>(strip->LockIndices(0, indices.size())));
  strip->UnlockIndices();
  strip->SetTopology(vGeometryTopology::TriangleStripRestart);
  // The count is in indices, with the restart included: 9 here, not the 4 triangles.
  strip->SetPrimitiveCount(indices.size());
  strip->Prepare();

  // Every second triangle of a strip has the opposite vertex order. The hit shader puts facing and
  // normal direction into blue and alpha, where the fragment shader writes 1, so one triangle
  // taken for a back face shows up as a difference.
  const Material material = HitMaterial("Facing", "CLOSEST_HIT_STAGE", R"(
      bool isFront = gl_HitKindEXT == gl_HitKindFrontFacingTriangleEXT;
      Color = vec4(SBGetFloat2(SBTexCoord0), isFront, SBGetNormal().z > 0.0);)",
                                        "color = vec4(uv, 1, 1);");
  AddNode(MakeGeometry(material, {strip}));
  EXPECT_EQ(CountDifferences(), 0u);
  // Each strip covers 0.5 by 1 of the 2 by 2 view, an eighth, so together they leave three
  // quarters black.
  EXPECT_EQ(m_rasterised.Count(kBlack), kSize * kSize * 3 / 4);
}

TEST_F(RayTracingPassTest, HitShadersFindAttributesBehindOneThatHasNoSlot) {
  struct Vertex {
    ZUN::vVec3f position;
    uint32_t color = ~0u;
    ZUN::vVec2f uv{0.2f, 0.4f};
    // 511 is the largest signed 10-bit value, and shifted by 20 it fills the third component, so
    // the normal is (0, 0, 1).
    uint32_t packedNormal = 511 << 20;
  };
  vLayout::Desc layout{.attributeCount = 4};
  // The colour lies between the position and the texture coordinates and is all ones. If it were
  // left out when the later attributes are located, the shader would read values other than 0.2
  // and 0.4.
  layout.attributes = {{{vVertexSemantic::kPosition, vAttribFormat::Float3, offsetof(Vertex, position)},
                        {vVertexSemantic::kColor, vAttribFormat::UByte4N, offsetof(Vertex, color)},
                        {vVertexSemantic::kTexCoord0, vAttribFormat::Float2, offsetof(Vertex, uv)},
                        {vVertexSemantic::kNormal, vAttribFormat::kPackedNormal, offsetof(Vertex, packedNormal)}}};
  // Vertex 0 and the first three indices are there to be skipped. With start index 3 and start
  // vertex 1, the indices 1, 2, 0 mean vertices 2, 3, 1, one triangle large enough to cover the
  // whole view. Ignoring either offset gives another shape.
  const Vertex vertices[] = {{.uv = {}}, {{-1, -1, 0}}, {{3, -1, 0}}, {{-1, 3, 0}}};
  const uint32_t indices[] = {0, 0, 0, 1, 2, 0};

  vPrimitive* triangle = MakeQuad();
  triangle->UnPrepare();
  triangle->CreateVertices(std::size(vertices), vVertexDeclaration::CreateInstance(layout));
  std::ranges::copy(vertices, static_cast<Vertex*>(triangle->LockVertices(0, std::size(vertices))));
  triangle->UnlockVertices();
  triangle->CreateIndices(std::size(indices), vIndexFormat::UInt32);
  std::ranges::copy(indices, static_cast<uint32_t*>(triangle->LockIndices(0, std::size(indices))));
  triangle->UnlockIndices();
  triangle->SetStartVertex(1);
  triangle->SetStartIndex(3);
  triangle->SetPrimitiveCount(3);
  triangle->Prepare();

  AddNode(
      MakeGeometry(HitMaterial("Attributes", "CLOSEST_HIT_STAGE",
                               "Color = vec4(SBGetFloat2(SBTexCoord0), SBGetNormal().z, !SBHasAttribute(SBTangent));"),
                   {triangle}));
  // 0.2 and 0.4 of 255 are 51 and 102, and the normal's z of 1 gives 255. Alpha is full because
  // the layout has no tangent.
  EXPECT_TRUE(Trace().IsFilledWith({51, 102, 255}));
}

TEST_F(RayTracingPassTest, ARefreshOfTheShadersReachesHitAndRayGenerationShaders) {
  AddQuad(HitMaterial("Edited", "CLOSEST_HIT_STAGE", "Color = vec4(1, 0, 0, 1);"), kLeft);
  AddQuad(Unlit(kBlue), kRight);
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kRed, kBlack, kBlue));

  // The returned material is dropped: the quad keeps its first one, whose shader has to change
  // underneath it. The files are rewritten before the cache is cleared and the reset is raised, so
  // that the rebuild finds the new text.
  HitMaterial("Edited", "CLOSEST_HIT_STAGE", "Color = vec4(0, 1, 0, 1);");
  vShaderBuilder::Instance()->ClearCache();
  vRasterizerManager::GetInstance()->RaiseEvent(vRasterizerManager::DeviceEvent::Reset);
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kGreen, kBlack, kBlue));
}

TEST_F(RayTracingPassTest, MaterialsThatCannotBeHitStillStopRays) {
  AddQuad(HitMaterial("Broken", "CLOSEST_HIT_STAGE", "no such thing"), kLeft);
  AddQuad(FlatMaterial(kRed), kMiddle);  // has no technique "RT"
  AddQuad(nullptr, kRight);
  // The first two trace as the error effect; the last has no hit record.
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kCyan, kCyan, kWhite));
  EXPECT_THAT(TakeLog(), HasSubstr("BrokenHit"));

  // A frame in which nothing changed does not try again; and without materials the table has no hit record at all.
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(kCyan, kCyan, kWhite));
  Configure({BuildPass("Scene", R"("RequireRTMaterial": false)"), TracePass()});
  EXPECT_THAT(Columns(Trace()), testing::Each(kWhite));
}

// Hit shaders made by another pass would read buffers that this pass did not bind.
TEST_F(RayTracingPassTest, APassThatPreparesNothingRunsNoHitShaderWhateverAnotherPassPrepared) {
  AddQuad(Unlit(kRed), kLeft);
  const std::string bare = TracePass(R"("PartialPrepare": false,)");
  // Both trace passes write the same target, so the later one decides the picture: white when it
  // is the bare one, red when it is the one that prepares. The second frame starts with what both
  // passes left behind in the first.
  for (const auto& [passes, hit] : {std::pair{std::vector{BuildPass(), TracePass(), bare}, kWhite},
                                    std::pair{std::vector{BuildPass(), bare, TracePass()}, kRed}}) {
    Configure(passes);
    for (int frame = 0; frame < 2; ++frame) EXPECT_THAT(Columns(Trace()), testing::ElementsAre(hit, kBlack, kBlack));
  }
}

TEST_F(RayTracingPassTest, AnyHitShadersCanLetRaysThroughAndMissingTexturesAreBlank) {
  // The glass covers the view in front of the other quad. At x = -0.75 its u is 0.125, so the ray
  // goes on to the untextured quad, whose missing texture reads as zero in all channels. At the
  // centre and on the right u is at least 0.5, and the hit on the glass stands.
  AddQuad(HitMaterial("Glass", "ANY_HIT_STAGE", "if (SBGetFloat2(SBTexCoord0).x < 0.5) ignoreIntersectionEXT;"),
          {.z = 0.5f});
  const Material untextured = Unlit(kRed);
  untextured->EnableOption("Textured");
  AddQuad(untextured, kLeft);
  EXPECT_THAT(Columns(Trace()), testing::ElementsAre(Pixel{0, 0, 0, 0}, kWhite, kWhite));
}

TEST_F(RayTracingPassTest, WhatIsMissingIsReportedAndTracesNothing) {
  // A target that no ray wrote is zero in all four channels, alpha included, which tells it from a
  // picture in which each ray missed.
  const auto tracesNothing = [&] { return Trace().IsFilledWith({0, 0, 0, 0}); };
  EXPECT_TRUE(tracesNothing()) << "an empty scene";
  EXPECT_TRUE(Structure().IsEmpty());

  AddQuad(Unlit(kRed));
  Configure({BuildPass(), TracePass(R"("MaterialName": "Nowhere",)")});
  EXPECT_TRUE(tracesNothing());
  EXPECT_THAT(TakeLog(), HasSubstr("vPass_TraceRays::_Create : unable to get material Nowhere"));

  // "Traced" is a render target, so the build pass finds no structure under that name.
  Configure({BuildPass("Traced"), TracePass()});
  EXPECT_TRUE(tracesNothing());
  EXPECT_TRUE(tracesNothing());
  EXPECT_EQ(TakeLog(), "Fail to find the AS, cannot build the BVH\n") << "told once, by the two passes of two frames";

  // The broken shader is written through the copy, which has to live until the frame below has
  // run. Configure follows the write, so that the passes are set up anew with the broken file in
  // place.
  const test::EngineDataCopy engineData;
  engineData.Write("shaders/RayCast.glsl", "no such thing");
  Configure();
  EXPECT_TRUE(tracesNothing());
  EXPECT_THAT(TakeLog(), HasSubstr("does not compile"));
}

TEST_F(RayTracingPassTest, ACameraOutOfRangeIsNoCamera) {
  AddQuad(Unlit(kRed));
  Configure({BuildPass(), TracePass(R"("CameraIndex": 7,)")});
  RunFrame();
  // With the list empty, index 0 is out of range as well, and the log must say so.
  m_request.cameras.Clear();
  RunFrame();
  EXPECT_THAT(TakeLog(), HasSubstr("has no camera 0"));
}

TEST_F(RayTracingPassTest, EveryStructureOfAFrameGetsEveryInstance) {
  Configure({BuildPass(), BuildPass("Other"), TracePass()});
  vNode3D* node = AddQuad(Unlit(kRed));
  for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(Trace().IsFilledWith(kRed));
  EXPECT_FALSE(Structure("Other").IsEmpty());
  // One build for each structure. The second frame changed nothing and must add none.
  EXPECT_EQ(Builds().topBuilds, 2u);

  RemoveNode(node);
  RunFrame();
  EXPECT_TRUE(Structure().IsEmpty() && Structure("Other").IsEmpty());
}

TEST_F(RayTracingPassTest, ACopyHoldsItsOwnReferencesAndObjects) {
  vPrimitive* quad = MakeQuad();
  quad->PrepareRT();
  const handletd<vBLAS> blas = quad->GetBLAS();
  auto original = std::make_unique<vBVH>();
  vBVH::OTIHandle handle;
  // One instance is added without a handle and one with, so the copy has to take over both kinds.
  // After UnPrepareRT the quad no longer holds the bottom structure, and the references of the two
  // objects keep it alive.
  original->AddTlasDesc({.blas = blas});
  original->AddTlasDesc(handle, {.blas = blas});
  original->Execute({});
  quad->UnPrepareRT();

  auto copy = std::make_unique<vBVH>(*original);
  // The copy takes the instances but not the built top structure, and makes its own in Execute.
  // The handle stays tied to the original and empties with it.
  EXPECT_FALSE(copy->GetTLAS());
  original.reset();
  EXPECT_TRUE(handle.IsEmpty());
  copy->Execute({});
  EXPECT_FALSE(copy->IsEmpty());
  EXPECT_EQ(GetBLASDesc(blas).attributeCount, 2u);
  copy.reset();
  // The description reads as blank once the last reference is gone, which shows that the copy held
  // it until then.
  EXPECT_EQ(GetBLASDesc(blas).attributeCount, 0u);
}

TEST_F(RayTracingPassTest, ANullRayGenerationMaterialLetsThePreviousOneGo) {
  AddQuad(Unlit(kRed), kMiddle);
  RunFrame();
  vShaderBindingTable& table = *Structure().GetSBT();
  const ZUN::vSmartPtr<vMaterial> rayGeneration = MakeMaterial("RayCast");
  // The pointers of the test count too, so later counts are compared with this one and not with a
  // fixed number.
  const uint32_t references = rayGeneration->GetReferenceCount();
  EXPECT_NE(table.Prepare(rayGeneration, {}, {}, {}, vColorMode::SRGB).runtimeMaterial, nullptr);
  EXPECT_GT(rayGeneration->GetReferenceCount(), references);
  const auto prepared = table.Prepare(nullptr, {}, {}, {}, vColorMode::SRGB);
  EXPECT_EQ(prepared.runtimeMaterial, nullptr);
  EXPECT_EQ(rayGeneration->GetReferenceCount(), references);
}

TEST_F(RayTracingPassTest, TheTableIsLaidOutForTheDeviceAndGraphvizAcceptsTheDump) {
  for (const Quad& quad : {kLeft, kMiddle, kRight}) AddQuad(Unlit(kRed), quad);
  Configure({BuildPass(), TracePass(R"("Dump": true,)")});
  vPrimitive* plain = MakeQuad();
  plain->PrepareRT();
  // The dump is written to, and read by the command below from, the current directory, so this
  // must come before the first frame.
  std::filesystem::current_path(m_files.Path());
  RunFrame();
  // Replaces the scene's instances by two with known hit groups, which the next frame dumps.
  Structure().SetTlasDesc({{.blas = plain->GetBLAS(), .hitGroup = 1}, {.blas = plain->GetBLAS(), .hitGroup = 2}});
  RunFrame();

  const vShaderBindingTable& table = *Structure().GetSBT();
  const auto [offset, stride, size] = table.GetHitGroups().section;
  EXPECT_EQ(size, 3 * stride);
  // The capacity is a power of two and lies strictly beyond the end of the hit records.
  EXPECT_TRUE(std::has_single_bit(table.GetCapacity()) && table.GetCapacity() > offset + size);

  const std::string dump = m_files.Read("dumpAS.txt");
  const std::string blas = std::to_string(plain->GetBLAS().value);
  // The dump gives each record its place in the table. The third of three records starts two
  // strides after the section's offset.
  EXPECT_THAT(dump, HasSubstr(" | " + std::to_string(offset + 2 * stride) + "}} }\"];\n"));
  EXPECT_THAT(dump, testing::EndsWith("structTLAS[label = \"{ " + blas + " | 1} | { " + blas + " | 2}\"];\n}\n\n"));
  // Needs Graphviz on the search path; a missing program fails the test just like a malformed
  // dump.
  EXPECT_EQ(std::system("dot -Tcanon -o accepted.txt dumpAS.txt"), 0) << dump;
}

}  // namespace
}  // namespace test
