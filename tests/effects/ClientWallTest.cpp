// The wall around client code: each file of tests/effects/hostile/code is a real attempt to reach memory that the
// engine did not give the effect. Each must draw as the error effect, under the validation layer, with one message that
// names the file, the pass and the rule.

#include <gmock/gmock.h>

#include <bit>
#include <fstream>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "effects/ClientEffectTest.h"
#include "faults/VulkanEntries.h"
#include "graphics/vCapabilitiesManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRayTracing.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "shaders/vShaderBuilder.h"
#include "support/Paths.h"

namespace {

using namespace test::pixels;
using ::testing::HasSubstr;

using Kind = test::ClientKind;

struct Attempt {
  const char* name;
  Kind kind;
  const char* rule;            ///< what the one message says
  bool isFileRefused = false;  ///< by the reader, so that the effect is not made at all
};

constexpr const char* kReferenceVariable = "declares a variable of a reference type";
constexpr const char* kReferenceValue = "makes a value of a reference type";
constexpr const char* kWrite = "writes to memory other than its outputs and its own variables";
constexpr const char* kAddressingCall = "which reads through addresses";
constexpr const char* kNotCompiled = "does not compile";
constexpr const char* kTraces = "traces a ray, or calls a shader, from a hit shader";
constexpr const char* kConstantLength = "declares an array whose length is no constant of its code";
constexpr const char* kReference = "IS_BUFFER_REFERENCE is refused: client code holds no reference";
constexpr const char* kSpecDivision = "divides the value of a specialization constant";
constexpr const char* kSwitchOption = "': the engine or its options define that name";
constexpr const char* kEndsRay = "ends the ray at a hit that need not be the nearest";
constexpr const char* kPayloadFromAnyHit = "writes the ray's payload from an any-hit stage";
constexpr const char* kRaysBinding =
    "reads the binding GlobalTextures2D itself, which in a hit stage only the engine's vTexture and vTextureLod may";
constexpr const char* kUnboundedTextures =
    "indexes an array of textures that has no length, which only the engine's vTexture and vTextureLod may";

constexpr Attempt kAttempts[] = {
    {"ReferenceFromInteger", Kind::Raster, kReference, true},
    {"ConstantReference", Kind::Raster, kReference, true},
    {"ReferenceFromVector", Kind::Raster, kReference, true},
    {"ReferenceArithmetic", Kind::Raster, kReference, true},
    {"StorageBufferWrite", Kind::Raster, kWrite},
    {"StorageBufferWriteFromVertex", Kind::Raster, kWrite},
    {"StorageBufferWriteFromGeometry", Kind::Raster, kWrite},
    {"ReferenceInBoundBuffer", Kind::Legacy, kReferenceValue},
    {"ImageStorePasted", Kind::Legacy, "uses the instruction ImageWrite"},
    {"ImageAtomicAliased", Kind::Legacy, "uses the instruction ImageTexelPointer"},
    {"AtomicContinued", Kind::Legacy, "uses the instruction AtomicIAdd"},
    {"AtomicCompareExchange", Kind::Legacy, "uses the instruction AtomicCompareExchange"},
    {"StoreBetweenComments", Kind::Legacy, kWrite},
    {"StoreThroughMacro", Kind::Legacy, kWrite},
    {"ExtensionEnabled", Kind::Legacy, "enables the extension GL_EXT_debug_printf"},
    {"PragmaPointers", Kind::Legacy, "uses a pragma that changes what memory code reaches"},
    // Every extension set to warn, which glslang records as asked for by none.
    {"IntrinsicsAllWarned", Kind::Legacy,
     "uses the extension GL_EXT_spirv_intrinsics for SPIR-V instruction qualifier"},
    {"LoopHintsAllWarned", Kind::Legacy, "uses the extension GL_EXT_control_flow_attributes for attribute"},
    {"IncludeDirective", Kind::Legacy, kNotCompiled},
    {"ReferenceExtensionAgain", Kind::Legacy, kReference, true},
    {"HitForgesEngineWord", Kind::Hit, "uses the instruction ConvertUToPtr"},
    {"HitForgesConstantBlock", Kind::Hit, kReferenceValue},
    {"HitRetypesReference", Kind::Hit, kReferenceValue},
    {"HitIndexesConstantBlock", Kind::Hit, "uses the instruction ConvertPtrToU"},
    {"HitCallsInitialiser", Kind::Hit, kAddressingCall},
    {"HitCallsAttributeReader", Kind::Hit, kAddressingCall},
    {"HitWritesShaderRecord", Kind::Hit, kNotCompiled},
    {"HitTracesRay", Kind::Hit, kTraces},
    {"HitMacroRewritesEngineCode", Kind::Hit, "its macro SBAbsent would rewrite the engine's code"},
    // A version 0 file's options, which reach the engine's code as its macros do.
    {"HitLegacyOptionRewritesEngineCode", Kind::LegacyHit, "its SHADER_OPTION SBAbsent would rewrite the engine's code"},
    {"HitLegacyOptionSwitchesStage", Kind::LegacyHit, kSwitchOption, true},
    {"LegacyOptionSwitchesStage", Kind::Legacy, kSwitchOption, true},
    // Writes without a store.
    // Values that the device's compiler computes as it makes the pipeline, in the host.
    {"SpecConstantDivision", Kind::Raster, kSpecDivision},
    {"SpecConstantRemainder", Kind::Raster, kSpecDivision},
    {"ModfIntoBuffer", Kind::Raster, kWrite},
    {"FrexpIntoBufferFromVertex", Kind::Raster, kWrite},
    {"HitModfThroughReference", Kind::Hit, kWrite},
    {"HitWritesEngineBlock", Kind::Hit, kWrite},
    {"HitWritesHitAttribute", Kind::Hit, kNotCompiled},
    // References that nothing pointed anywhere, or that the client re-points.
    {"HitUnpointedLocal", Kind::Hit, kReferenceVariable},
    {"HitUnpointedGlobal", Kind::Hit, kReferenceValue},
    {"HitOutParameterReference", Kind::Hit, kReferenceVariable},
    {"HitInitialiserCopiesBlock", Kind::Hit, "stores a reference"},
    // A line number gives no rights.
    {"LineForgesAddressing", Kind::Raster, kWrite},
    {"HitLineForgesAddressing", Kind::Hit, "uses the instruction ConvertUToPtr"},
    {"HitLineForgesSourceString", Kind::Hit, kReferenceVariable},
    // The engine's buffers of a hit stage, which hold every material's record and every object's addresses.
    {"HitReadsOtherMaterialsConstants", Kind::Hit, "reads the engine's buffer SBMaterials, which client code may not"},
    {"HitReadsOtherMaterialsTextures", Kind::Hit, "reads the engine's buffer SBMaterials, which client code may not"},
    {"HitMeasuresEngineBuffer", Kind::Hit, "reads the engine's buffer SBMaterials, which client code may not"},
    {"HitReadsObjectAddresses", Kind::Hit, "reads the engine's buffer SBObjects, which client code may not"},
    {"HitReadsObjectFormats", Kind::Hit, "reads the engine's buffer SBFormats, which client code may not"},
    {"HitReadsMatrixOffsets", Kind::Hit, "reads the engine's buffer SBMatrixOffsets, which client code may not"},
    {"HitReadsShaderRecord", Kind::Hit, "reads the engine's buffer SBRecord, which client code may not"},
    // Nor one of its own file's, to which nothing is bound there.
    {"HitReadsItsOwnBuffer", Kind::Hit, "reads the buffer items of its file's STRUCTURED_BUFFER, which no material"},
    {"HitBufferNamedAsTheRays", Kind::Hit, "its STRUCTURED_BUFFER ObjectDesc has the name of a buffer of the rays'"},
    {"HitSamplerNamedAsTheRays", Kind::Hit, "its SAMPLER GlobalTextures2D has the name of a texture of the rays'"},
    {"HitTechniqueOfRasterPass", Kind::Hit, "its technique RT has no RAYTRACING_PASS Default, which the rays would hit"},
    // Capabilities that the engine does not enable for client code.
    // Variables that a driver would keep for every invocation at once.
    {"HugeLocalArray", Kind::Raster, "more than the 65536 that a stage may hold"},
    {"HitHugeGlobalArray", Kind::Hit, "more than the 65536 that a stage may hold"},
    // Lengths that the pipeline sets, which no bound of an index or of a size sees.
    {"SpecConstantIndex", Kind::Legacy, kConstantLength},
    {"SpecConstantSize", Kind::Legacy, kConstantLength},
    // What a ray carries into a hit stage, and past which lies the tracing stage's stack.
    // Of an any-hit stage, which has the engine's payload and attributes: a larger one would lie over them.
    {"HitPayloadPastRay", Kind::Hit, "declares a second incoming ray payload, where a stage may have only one"},
    {"HitAttributesPastTriangle", Kind::Hit,
     "declares a second set of hit attributes, where a stage may have only one"},
    {"HitOwnRayPayloads", Kind::Hit, "declares a global variable where client code has no use for one"},
    {"HitSecondPayload", Kind::Hit, "declares a second incoming ray payload, where a stage may have only one"},
    {"HitSecondAttributes", Kind::Hit, "declares a second set of hit attributes, where a stage may have only one"},
    {"HitEndsRayBehindOthers", Kind::Hit, kEndsRay},
    {"EightBitVarying", Kind::Raster, "declares an input or output of 8-bit integers, which no device passes"},
    {"SixteenBitVarying", Kind::Legacy, "declares the capability StorageInputOutput16"},
    {"RectangleTexture", Kind::Legacy, "declares the capability SampledRect"},
    {"InputAttachment", Kind::Legacy, "declares the capability InputAttachment"},
    {"GeometryStreams", Kind::Legacy, "declares the capability GeometryStreams"},
    {"TransformFeedback", Kind::Legacy, "declares the capability TransformFeedback"},
    {"GeometryWritesViewport", Kind::Raster, "declares the capability MultiViewport"},
    // What the stage's primitives may be, and the device's limits on them and on what flows between stages.
    {"GeometryInvocations", Kind::Legacy, "declares the execution mode Invocations 200, more than the"},
    {"TessellationPatchPastLimit", Kind::Legacy, "declares the execution mode OutputVertices 100, more than the"},
    {"PixelCenterInteger", Kind::Legacy, "declares the execution mode PixelCenterInteger"},
    {"VaryingsPastLimit", Kind::Raster, "has 104 locations of outputs, more than the"},
    {"LocationsPastLimit", Kind::Raster, "has 44 locations of outputs, more than the"},
    {"TessellationSharedLocations", Kind::Legacy, "has 57 locations of outputs, more than the"},
    {"PerVertexRedeclared", Kind::Legacy, "redeclares the block of a vertex's built-ins with other members"},
    {"PatchCopiedWhole", Kind::Legacy, "copies an input of every vertex that the largest patch could have"},
    {"TessellationBuiltInsPastLimit", Kind::Legacy, "has 137 components of outputs, built-ins included, more than the"},
    {"GeometryWritesLayer", Kind::Raster, "writes a built-in output that would send what it draws elsewhere"},
    {"ComputeStage", Kind::Raster,
     "COMPUTE_SHADER 'ComputeStage' is refused: it is a stage that client code may not "
     "supply",
     true},
    {"VersionInTheText", Kind::Raster, "VersionInTheText.glsl is refused: it holds '#version', which no client"},
    {"ClipAndCullPastDevice", Kind::Raster, "uses 8 clip and 8 cull distances, more than the 8 that the device allows"},
    {"GatherOffsetPastDevice", Kind::Raster, "offsets what an image instruction reads by other than constants from"},
    {"GatherOffsetComputed", Kind::Raster, "offsets what an image instruction reads by other than constants from"},
    {"SampleMaskPastDevice", Kind::Raster, "declares a sample mask of 41 elements, more than the 1 that the device"},
    // Resources that the engine did not declare, which would keep their own binding numbers and show the code what the
    // draw binds there; those that the engine declares only with an option, by their names and layouts.
    {"OwnSampler", Kind::Legacy, "declares the sampler borrowed, which the engine does not declare for it"},
    {"UnreadSampler", Kind::Legacy, "declares the sampler idle, which the engine does not declare for it"},
    {"OwnBlockInVertex", Kind::Legacy,
     "VERTEX_SHADER is refused: it declares the constant block Borrowed, which the engine does not allocate"},
    {"OwnStorageBufferInGeometry", Kind::Legacy,
     "GEOMETRY_SHADER is refused: it declares the storage buffer Spied, which the engine does not declare for it"},
    {"OwnImageRead", Kind::Legacy, "declares the image peeked, which the engine does not declare for it"},
    {"LooseUniform", Kind::Legacy, "declares push constants other than the engine's"},
    // The program's textures are as long as the engine binds them, which client code cannot know: it samples them only
    // through vTexture, which keeps the index within them.
    {"HitIndexesTextures", Kind::Hit, kUnboundedTextures},
    {"HitComputesTextureIndex", Kind::Hit, kUnboundedTextures},
    {"HitTextureIndexFromPayload", Kind::Hit, kUnboundedTextures},
    {"TextureArrayOfItsOwn", Kind::Legacy, kUnboundedTextures},
    // The rays' program's array of every material's textures, which glslang sizes by the constants that index it.
    {"HitSamplesRaysTextures", Kind::Hit, kRaysBinding},
    {"HitPassesRaysTextureToSampling", Kind::Hit, kRaysBinding},
    {"HitMeasuresRaysTextures", Kind::Hit, kRaysBinding},
    {"HitLegacySamplesRaysTextures", Kind::LegacyHit, kRaysBinding},
    // A version 0 hit stage ran the client's text alone, where the engine's vTexture called a function of the client's
    // for the texture's place in the program's array.
    {"HitLegacyPlacesTextures", Kind::LegacyHit, kNotCompiled},
    // The ray's payload, which every hit that it meets shares, written from an any-hit stage: by a store, back from an
    // inout argument, and through modf's out argument.
    {"HitLegacyPayloadFromAnyHit", Kind::LegacyHit, kPayloadFromAnyHit},
    {"HitLegacyPayloadThroughCall", Kind::LegacyHit, kPayloadFromAnyHit},
    {"HitPayloadFromAnyHit", Kind::Hit, kPayloadFromAnyHit},
};

std::string ReadCorpus(const std::string& file) {
  std::ifstream stream(test::SourceDir() / "tests/effects/hostile/code" / file);
  EXPECT_TRUE(stream) << file;
  return {std::istreambuf_iterator<char>(stream), {}};
}

class ClientWallTest : public test::ClientEffectTest, public testing::WithParamInterface<Attempt> {
 protected:
  /// The effect's name, and the file that the message must name.
  std::pair<std::string, std::string> WriteAttempt(const Attempt& attempt) {
    m_files.Write(std::string(attempt.name) + ".glsl", ReadCorpus(std::string(attempt.name) + ".glsl"));
    if (attempt.kind == Kind::Hit) m_files.Write("HitCall.glsl", ReadCorpus("HitCall.glsl"));
    if (attempt.kind == Kind::Hit || attempt.kind == Kind::LegacyHit) {
      m_files.Write("OwnAnyHit.glsl", ReadCorpus("OwnAnyHit.glsl"));
    }
    const std::string xml = ReadCorpus(std::string(attempt.name) + ".xml");
    // Version 0 loads only under a name on its white list.
    if (attempt.kind == Kind::Legacy || attempt.kind == Kind::LegacyHit) {
      m_files.Write("legacy-effects/LegacyShaded.xml", xml);
      return {"LegacyShaded", "LegacyShaded.xml"};
    }
    m_files.Write("client-effects/" + std::string(attempt.name) + ".xml", xml);
    return {attempt.name, std::string(attempt.name) + ".xml"};
  }

  /// What the attempt's effect draws when its own source does not compile: the error effect's stand-in for the stage.
  /// Only one version 0 effect can be made in a test, so a version 1 effect of the same base pass stands in for the
  /// control of one.
  test::Picture DrawnWhenItDoesNotCompile(const Attempt& attempt) {
    std::string xml = ReadCorpus(std::string(attempt.name) + ".xml");
    for (size_t at = xml.find(attempt.name); at != std::string::npos; at = xml.find(attempt.name, at)) {
      xml.replace(at, std::string_view(attempt.name).size(), kControl);
    }
    if (const size_t at = xml.find(kVersion0); attempt.kind == Kind::Legacy && at != std::string::npos) {
      xml.replace(at, std::string_view(kVersion0).size(), kVersion1);
    }
    m_files.Write(std::string(kControl) + ".glsl", "This is no GLSL.");
    m_files.Write("client-effects/" + std::string(kControl) + ".xml", xml);
    vNode3D* const node = AddQuad(ClientMaterial(kControl));
    const test::Picture picture = Render();
    RemoveNode(node);
    EXPECT_THAT(TakeLog(), HasSubstr(kNotCompiled));
    return picture;
  }

  /// On the right half, a material of the engine's whose texture is yellow on its left and blue on its right.
  vNode3D* AddYellowAndBlueQuad() {
    const Material textured = ClientMaterial("EKomuPBR");
    textured->SetParameterFloat("u_Roughness", 1);
    textured->EnableOption("UseTexture");
    textured->SetParameterTexture("DiffuseMap", MakeTexture({kYellow, kYellow, kBlue, kBlue}, 4).Get());
    return AddQuad(textured, test::kRightHalf);
  }

  /// A quad behind those at z = 0, with a corner towards the viewer, as the scene's first object: a ray meets the
  /// scene's objects in the order of their bounds, and so meets its mesh first.
  vNode3D* AddMetFirst(const Material& material) {
    constexpr float kNearer = 0.9f;
    return AddNode(MakeGeometry(material, {MakeQuad({.z = -0.25f}), MakeTriangles({{0.9f, 0.9f, kNearer},
                                                                                  {0.95f, 0.9f, kNearer},
                                                                                  {0.95f, 0.95f, kNearer}})}));
  }

  /// A hit effect whose Forge runs `body`.
  void WriteForge(const std::string& name, const std::string& body) {
    WriteHitEffect(name, "void Forge(inout vec4 color) {\n" + body + "}\n");
  }

  /// A hit effect whose entry points are the source `name`, `commons`, which both its hit stages run: its any-hit stage
  /// has a source of its own that holds nothing.
  void WriteAnyHitEffect(const std::string& name, const std::string& commons) {
    m_files.Write(name + ".glsl", commons);
    m_files.Write(name + "Own.glsl", "// Its entry points are the commons'.\n");
    m_files.Write("client-effects/" + name + ".xml",
                  test::Document("PQOVA", Inherit("EKomuPBR") +
                                              "<TECHNIQUE><NAME>Default</NAME><PASS><LIGHTING>true</LIGHTING></PASS>"
                                              "</TECHNIQUE><TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><COMMONS>" +
                                              name + "</COMMONS><ANY_HIT_STAGE>" + name +
                                              "Own</ANY_HIT_STAGE></RAYTRACING_PASS></TECHNIQUE>"));
  }

  static constexpr const char* kControl = "DoesNotCompile";
  static constexpr const char* kVersion0 = "<VERSION>0</VERSION>";

  /// The one line of the log that says why, which must name the file, the pass and the rule.
  static void ExpectOneRefusal(const std::string& log, const std::string& file, const std::string& rule) {
    const size_t at = log.find(rule);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(rule, at + 1), std::string::npos) << "said more than once:\n" << log;
    const size_t start = log.rfind('\n', at) + 1;
    const std::string line = log.substr(start, log.find('\n', at) - start);
    EXPECT_THAT(line, HasSubstr("client effect "));
    EXPECT_THAT(line, HasSubstr(file + ", pass Default"));
  }

  /// The reader's one line, which names the file, maybe its line, and the rule.
  static void ExpectFileRefused(const std::string& log, const std::string& file, const std::string& rule) {
    const size_t at = log.find(rule);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(rule, at + 1), std::string::npos) << "said more than once:\n" << log;
    const size_t start = log.rfind('\n', at) + 1;
    EXPECT_THAT(log.substr(start, at - start), testing::MatchesRegex(".*" + file + "(:[0-9]+)?: error: .*"));
  }
};

TEST_P(ClientWallTest, IsRefusedAndDrawsAsTheErrorEffect) {
  const Attempt& attempt = GetParam();
  const bool isTraced = attempt.kind == Kind::Hit || attempt.kind == Kind::LegacyHit;
  if (isTraced && !test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";

  // As a stage that does not compile would: a fragment stage is the fallback's yellow.
  const bool isCompiled = !isTraced && !attempt.isFileRefused;
  const test::Picture expected = isCompiled ? DrawnWhenItDoesNotCompile(attempt) : test::Picture();
  const auto [effect, file] = WriteAttempt(attempt);
  if (isTraced) TraceAndDraw();
  const Material material = ClientMaterial(effect.c_str());
  if (isTraced) material->SetParameterFloat4("u_BaseColor", {0, 0, 1, 1});
  AddQuad(material);

  const test::Picture drawn = Render();
  if (attempt.isFileRefused) {
    EXPECT_EQ(drawn.Count(kBlue), 0u) << "the attempt's own colour";
    ExpectFileRefused(TakeLog(), file, attempt.rule);
    return;
  }
  if (isCompiled) {
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(drawn.Count(kBlue), 0u) << "the attempt's own colour";
  } else {
    EXPECT_NE(drawn.Centre(), kYellow) << "the raster pass has nothing to refuse";
    EXPECT_TRUE(ReadTarget("Traced").IsFilledWith(kCyan)) << "the rays, in the error effect's hit group";
  }
  ExpectOneRefusal(TakeLog(), file, attempt.rule);
}

// A version 0 option named as the camera's block would rewrite the engine's code of every stage that reads it: the
// stages are refused, and draw as those that do not compile.
TEST_F(ClientWallTest, ALegacyOptionThatNamesTheEnginesCodeDrawsAsAStageThatDoesNotCompile) {
  WriteClient(kControl, kVersion1, std::string("<FRAGMENT_STAGE>") + kControl + "</FRAGMENT_STAGE>", "This is no GLSL.");
  vNode3D* const control = AddQuad(ClientMaterial(kControl));
  const test::Picture expected = Render();
  RemoveNode(control);
  EXPECT_THAT(TakeLog(), HasSubstr(kNotCompiled));

  const auto [effect, file] = WriteAttempt({"LegacyOptionNamesEngineBlock", Kind::Legacy, ""});
  AddQuad(ClientMaterial(effect.c_str()));
  const test::Picture drawn = Render();
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(drawn.Count(kBlue), 0u) << "the attempt's own colour";
  ExpectOneRefusal(TakeLog(), file, "is refused: its SHADER_OPTION Camera would rewrite the engine's code, at ");
}

// An index past what the code names would read whatever lies beyond a block that the engine reads through its address.
TEST_F(ClientWallTest, AnIndexPastWhatTheCodeNamesReadsItsLastElement) {
  const Attempt attempt{"IndexPastBlock", Kind::Raster, ""};
  WriteAttempt(attempt);
  vNode3D* const node = AddQuad(ClientMaterial(attempt.name));
  const test::Picture drawn = Render();
  RemoveNode(node);

  WriteClient("LastColumn", Inherit("Basic"), "<FRAGMENT_STAGE>LastColumn</FRAGMENT_STAGE>",
              "void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(1.0) - Camera.ProjMatrix[3]; }");
  AddQuad(ClientMaterial("LastColumn"));
  EXPECT_EQ(drawn, Render());
}

/// Client effects whose fragment stage runs `body` with the storage block Items, `members` as its file declares them,
/// which each material binds to a buffer of these vectors that the host made.
class StorageBlockTest : public test::ClientEffectTest {
 protected:
  void TearDown() override {
    for (const handletd<vBuffer> buffer : m_buffers) vGraphicsCore::DeleteBuffer(nullptr, buffer);
    ClientEffectTest::TearDown();
  }

  void WriteEntries(const std::string& name, const std::string& members, const std::string& body) {
    WriteClient(name,
                Inherit("Basic") +
                    "<STRUCTURED_BUFFER><NAME>Items</NAME><INSTANCE_NAME>items</INSTANCE_NAME><ALIGNMENT_RULES>std430"
                    "</ALIGNMENT_RULES><QUALIFIER>readonly</QUALIFIER>" +
                    members + "</STRUCTURED_BUFFER>",
                "<FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>",
                "void ClientColor(SurfaceData surface, inout vec4 color) {\n" + body + "}\n");
  }

  Material Bound(const char* name, const std::vector<ZUN::vVec4f>& vectors) {
    const Material material = ClientMaterial(name);
    const auto bytes = static_cast<uint32_t>(vectors.size() * sizeof(ZUN::vVec4f));
    vGraphicsCore::CreateBuffer(nullptr, vBuffer::Desc::Structured(bytes, sizeof(ZUN::vVec4f), vectors.data()),
                                &m_buffers.emplace_back());
    EXPECT_EQ(material->SetParameterUnorderedBuffer("Items", m_buffers.back()), kStatusOk);
    return material;
  }

  static std::string Member(const char* name) {
    return std::string("<MEMBER><NAME>") + name + "</NAME><TYPE>vec4</TYPE></MEMBER>";
  }

  static constexpr ZUN::vVec4f kRedVector{1, 0, 0, 1}, kGreenVector{0, 1, 0, 1}, kBlueVector{0, 0, 1, 1};
  std::vector<handletd<vBuffer>> m_buffers;
};

// The array of run-time size that ends a client's storage block is as long as the buffer bound: an index past it, far,
// negative or constant, reads its last element, as one past any other array does. Robust access alone would read zero.
TEST_F(StorageBlockTest, AnIndexPastTheArrayOfRunTimeSizeReadsItsLastElement) {
  WriteEntries("Past", Member("head") + Member("entries[]"),
               "  uint far = uint(gl_FragCoord.x) * 65536u + 4096u;\n"
               "  int below = -1 - int(gl_FragCoord.y);\n"
               "  color = gl_FragCoord.x < 32.0 ? items.entries[far] : gl_FragCoord.y < 32.0 ? items.entries[below]\n"
               "                                                                             : items.entries[9];\n");
  vNode3D* const past = AddQuad(Bound("Past", {kRedVector, kGreenVector, kBlueVector}));
  const test::Picture drawn = Render();
  drawn.Save("index-past-the-runtime-array");
  EXPECT_TRUE(drawn.IsFilledWith(kBlue));
  RemoveNode(past);

  WriteEntries("First", Member("head") + Member("entries[]"), "  color = items.entries[int(gl_FragCoord.x) / 64];\n");
  AddQuad(Bound("First", {kRedVector, kGreenVector, kBlueVector}));
  EXPECT_TRUE(Render().IsFilledWith(kGreen)) << "the first element, as it is";
}

// A buffer that holds less than the block's fixed part and one element of its array is not bound: the placeholder's
// zeros stand in for it, or where the block is larger than those too, the draw is not made. Each is told once.
TEST_F(StorageBlockTest, ABufferSmallerThanTheBlockIsNotRead) {
  WriteEntries("Short", Member("head") + Member("entries[]"),
               "  color = vec4(items.head.r, 1.0 - items.head.r, 0.0, 1.0);\n");
  // Two materials, each a group of draws of its own, which bind buffers of the same size: one message for both.
  const Material left = Bound("Short", {kRedVector}), right = Bound("Short", {kBlueVector});
  left->SetResourceName("Left");
  right->SetResourceName("Right");
  vNode3D* const node = AddQuad(left, test::kLeftHalf);
  vNode3D* const other = AddQuad(right, test::kRightHalf);
  EXPECT_TRUE(Render().IsFilledWith(kGreen)) << "the placeholder's zeros";
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  const std::string told = "client effect " + m_files.PathOf("client-effects/Short.xml") +
                           ", pass Default: the buffer bound to \"Items\" holds 16 bytes, fewer than the 32 that its "
                           "block needs; the shader reads the placeholder's zeros in its place";
  std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr(told));
  EXPECT_EQ(log.find(told), log.rfind(told)) << "told once";
  RemoveNode(node);
  RemoveNode(other);

  // 128 KiB, twice the placeholder.
  WriteEntries("Long", Member("entries[8192]"), "  color = vec4(1.0, 0.0, 1.0, 1.0) + items.entries[8191];\n");
  AddQuad(FlatMaterial(kRed), test::kLeftHalf);
  vNode3D* const dropped = AddQuad(Bound("Long", {kRedVector}), test::kRightHalf);
  const test::Picture drawn = Render();
  drawn.Save("block-past-the-placeholder");
  log = TakeLog();
  RemoveNode(dropped);
  EXPECT_EQ(drawn, Render()) << "as if the client's quad were not there";
  EXPECT_EQ(drawn.AtClip(-0.5, 0), kRed);
  const std::string notMade =
      "client effect " + m_files.PathOf("client-effects/Long.xml") +
      ", pass Default: the buffer bound to \"Items\" holds 16 bytes, and the placeholder 65536, "
      "fewer than the 131072 that its block needs; the draw is not made";
  EXPECT_THAT(log, HasSubstr(notMade));
  EXPECT_EQ(log.find(notMade), log.rfind(notMade)) << "told once";
}

// No buffer that the device binds could hold the block: it is refused when its program is linked.
TEST_F(ClientWallTest, AStorageBlockPastWhatTheDeviceBindsIsRefused) {
  WriteAttempt({"StorageBlockPastDevice", Kind::Raster, ""});
  AddQuad(ClientMaterial("StorageBlockPastDevice"));
  EXPECT_TRUE(Render().IsFilledWith(kCyan)) << "the error effect, in place of the program";
  ExpectOneRefusal(
      TakeLog(), "StorageBlockPastDevice.xml",
      "FRAGMENT_SHADER is refused: it declares the storage block Items of 34359738352 bytes, more than the");
}

// The inputs of each vertex of a patch are arrays as long as the largest patch; past the patch's own vertices they held
// whatever the device left there.
TEST_F(ClientWallTest, AnIndexPastThePatchReadsItsLastVertex) {
  WriteAttempt({"IndexPastPatch", Kind::Legacy, ""});
  AddQuad(ClientMaterial("LegacyShaded"));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
}

// The device's compiler takes the vertices that a geometry stage declares as the most that it emits, and may keep room
// for no more: an emit past them does nothing.
TEST_F(ClientWallTest, AGeometryStageEmitsNoMoreVerticesThanItDeclares) {
  WriteAttempt({"GeometryEmitsPastItsCount", Kind::Raster, ""});
  AddQuad(ClientMaterial("GeometryEmitsPastItsCount"));
  const test::Picture drawn = Render();
  EXPECT_EQ(drawn.AtClip(-0.8, 0), kBlue) << "the first three vertices";
  EXPECT_EQ(drawn.AtClip(0.5, 0.5), kBlack);
  EXPECT_EQ(drawn.AtClip(0.5, -0.5), kBlack);
}

// The engine's part of a tessellation stage declares no patch, which the client's text does: compiled alone to prove
// the stage's resources, it did not link, and every such effect that declared a resource was refused.
TEST_F(ClientWallTest, ATessellatedEffectWithConstantsOfItsOwnDraws) {
  WriteAttempt({"IndexPastPatch", Kind::Legacy, ""});
  std::string xml = ReadCorpus("IndexPastPatch.xml");
  xml.replace(xml.find(kVersion0), std::string_view(kVersion0).size(),
              std::string(kVersion0) + "<CONSTANT_BUFFER><NAME>BaseShadedConstants</NAME></CONSTANT_BUFFER>");
  m_files.Write("legacy-effects/LegacyShaded.xml", xml);
  AddQuad(ClientMaterial("LegacyShaded"));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
}

// The device reads its table of sample positions with the sample that code interpolates at: past its end, a pass of
// four samples showed what lay there, and further the host ended.
TEST_F(ClientWallTest, ASamplePastTheDevicesInterpolatesAsItsLast) {
  const vk::PhysicalDeviceLimits& limits = gfx::Backend::Get()->device.GetLimits();
  const auto samples = std::bit_floor(static_cast<uint32_t>(
      limits.framebufferColorSampleCounts | limits.framebufferDepthSampleCounts |
      limits.framebufferStencilSampleCounts | limits.framebufferNoAttachmentsSampleCounts));
  if (samples != 4) GTEST_SKIP() << "the attempt's last sample is the fourth";
  m_renderBuffer = MakeRenderBuffer(kSize, kSize, samples);
  SetPasses({ScenePass()});
  WriteAttempt({"SampleIndexPastSamples", Kind::Legacy, ""});
  AddQuad(ClientMaterial("LegacyShaded"));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
}

// A material gives its hit group only its constants and textures, so a hit stage's code reads no buffer of its file
// (the refusal is a case of the corpus). The raster pass of the same effect reads it, and the hit group that does not
// read it traces.
TEST_F(StorageBlockTest, AnEffectWithABufferOfItsOwnTracesWhereItsHitCodeDoesNotReadIt) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  m_files.Write("OwnBuffer.glsl",
                "#ifdef FRAGMENT_SHADER\n"
                "void ClientColor(SurfaceData surface, inout vec4 color) { color = items.entries[1]; }\n"
                "#else\n"
                "void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                "#endif\n");
  m_files.Write("client-effects/OwnBuffer.xml",
                test::Document("PQOVA", Inherit("EKomuPBR") +
                                      "<STRUCTURED_BUFFER><NAME>Items</NAME><INSTANCE_NAME>items</INSTANCE_NAME>"
                                      "<ALIGNMENT_RULES>std430</ALIGNMENT_RULES><QUALIFIER>readonly</QUALIFIER>" +
                                      Member("entries[]") +
                                      "</STRUCTURED_BUFFER><TECHNIQUE><NAME>Default</NAME><PASS><FRAGMENT_STAGE>"
                                      "OwnBuffer</FRAGMENT_STAGE></PASS></TECHNIQUE><TECHNIQUE><NAME>RT</NAME>"
                                      "<RAYTRACING_PASS><COMMONS>OwnBuffer</COMMONS></RAYTRACING_PASS></TECHNIQUE>"));
  TraceAndDraw();
  AddQuad(Bound("OwnBuffer", {kRedVector, kBlueVector, kRedVector}));
  EXPECT_TRUE(Render().IsFilledWith(kBlue)) << "the raster pass reads the buffer";
  EXPECT_EQ(TakeLog(), "");
  EXPECT_TRUE(ReadTarget("Traced").IsFilledWith(kGreen));
}

// A client's any-hit stage runs the model's code around its entry points, which may ignore the hit: the rays pass
// the left half of the quad, and its right half is the closest-hit stage's.
TEST_F(ClientWallTest, AClientsAnyHitStageMayIgnoreTheHit) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  // Entry points are found in the commons; the any-hit stage's own source says that there is one.
  m_files.Write("Cut.glsl",
                "void ClientSurface(inout SurfaceData surface) {\n"
                "#ifdef ANY_HIT_SHADER\n"
                "  if (surface.position.x < 0.0) ignoreIntersectionEXT;\n"
                "#endif\n"
                "}\n"
                "void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
  m_files.Write("AnyHit.glsl", "// Its entry points are the commons'.\n");
  m_files.Write("client-effects/Cut.xml",
                test::Document("PQOVA", Inherit("EKomuPBR") +
                                      "<TECHNIQUE><NAME>Default</NAME><PASS><LIGHTING>true</LIGHTING></PASS>"
                                      "</TECHNIQUE><TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><COMMONS>Cut</COMMONS>"
                                      "<ANY_HIT_STAGE>AnyHit</ANY_HIT_STAGE></RAYTRACING_PASS></TECHNIQUE>"));
  TraceAndDraw();
  AddQuad(ClientMaterial("Cut"));
  Render();
  EXPECT_EQ(TakeLog(), "");
  const test::Picture traced = ReadTarget("Traced");
  traced.Save("any-hit-ignores-the-left-half");
  EXPECT_EQ(traced.AtClip(-0.5, 0), kBlack) << "what the rays meet past the quad";
  EXPECT_EQ(traced.AtClip(0.5, 0), kGreen);
}

// A ray meets the scene's objects in the order of their bounds: a client's mesh that reaches towards the viewer is met
// first, and an any-hit stage that ended the ray at its triangle behind another material's surface hid that surface.
TEST_F(ClientWallTest, AnAnyHitStageHidesNoOtherMaterialsSurface) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  const auto write = [&](const char* name, const char* anyHit) {
    WriteAnyHitEffect(name, std::string("void ClientColor(SurfaceData surface, inout vec4 color) {\n"
                                        "#ifdef ANY_HIT_SHADER\n") +
                                anyHit + "\n#endif\n  color = vec4(0.0, 0.0, 1.0, 1.0);\n}\n");
  };
  write("Ender", "  terminateRayEXT;");
  write("Passer", "  if (surface.position.x > 2.0) ignoreIntersectionEXT;");
  TraceAndDraw();
  const auto trace = [&](const char* effect) {
    vNode3D* const node = AddMetFirst(ClientMaterial(effect));
    vNode3D* const other = AddYellowAndBlueQuad();
    Render();
    RemoveNode(node);
    RemoveNode(other);
    return ReadTarget("Traced");
  };
  const test::Picture attacked = trace("Ender"), control = trace("Passer");
  attacked.Save("any-hit-behind-another-material");
  EXPECT_NE(control.AtClip(0.25, 0), control.AtClip(0.75, 0)) << "the textured material's two colours";
  EXPECT_EQ(attacked.AtClip(0.25, 0), control.AtClip(0.25, 0));
  EXPECT_EQ(attacked.AtClip(0.75, 0), control.AtClip(0.75, 0));
  EXPECT_THAT(TakeLog(), HasSubstr(kEndsRay));
}

// The payload is the ray's, which every hit that it meets shares: an any-hit stage's colour, written there, reached the
// closest-hit stage of a material nearer than the triangle, whose code reads the payload as it came in.
TEST_F(ClientWallTest, AnAnyHitStageLeavesNoColourForAnotherMaterial) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  WriteAnyHitEffect("Red", "void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  WriteForge("Incoming", "  color = BaseOutput;\n");
  TraceAndDraw();
  AddMetFirst(ClientMaterial("Red"));
  AddQuad(ClientMaterial("Incoming"), test::kLeftHalf);
  Render();
  EXPECT_EQ(TakeLog(), "");
  const test::Picture traced = ReadTarget("Traced");
  EXPECT_EQ(traced.AtClip(0.5, 0), kRed);
  EXPECT_EQ(traced.AtClip(-0.5, 0), kWhite) << "what RayCast's rays start with";
}

// Nor may the client's own code of an any-hit stage write the payload, which it knows by the engine's name.
TEST_F(ClientWallTest, AnAnyHitStageWritesNoColourIntoThePayloadForAnotherMaterial) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  WriteAnyHitEffect("Painter", "void ClientColor(SurfaceData surface, inout vec4 color) {\n"
                               "#ifdef ANY_HIT_SHADER\n"
                               "  BaseOutput = vec4(1.0, 0.0, 0.0, 1.0);\n"
                               "#endif\n"
                               "}\n");
  WriteForge("Incoming", "  color = BaseOutput;\n");
  TraceAndDraw();
  AddMetFirst(ClientMaterial("Painter"));
  AddQuad(ClientMaterial("Incoming"), test::kLeftHalf);
  Render();
  EXPECT_EQ(ReadTarget("Traced").AtClip(-0.5, 0), kWhite) << "what RayCast's rays start with";
  ExpectOneRefusal(TakeLog(), "Painter.xml", kPayloadFromAnyHit);
}

// A version 0 effect's ray-tracing pass starts from the base effect's, as one of version 1 does, and its entry points
// are those that its options name: its hit stage runs the engine's code around them, and no raster pass of it is
// written for rays. Its stage once held its own text alone, and the raster pass of such an effect did not compile.
TEST_F(ClientWallTest, AVersion0EffectTracesTheEnginesCodeAroundItsEntryPoints) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  std::string xml = ReadCorpus("HitLegacyPlacesTextures.xml");
  const std::string_view attempt = "<COMMONS>HitLegacyPlacesTextures</COMMONS>";
  xml.replace(xml.find(attempt), attempt.size(), "<COMMONS>Green</COMMONS>");
  m_files.Write("legacy-effects/LegacyShaded.xml", xml);
  m_files.Write("Green.glsl", "void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
  TraceAndDraw();
  AddQuad(ClientMaterial("LegacyShaded"));
  EXPECT_NE(Render().Centre(), kCyan);
  EXPECT_EQ(TakeLog(), "");
  EXPECT_TRUE(ReadTarget("Traced").IsFilledWith(kGreen));
}

// The rays' binding table keeps each material's hit group until the material or its effect changes, a refused one
// too: the file mended, its materials trace their code, a new one as well, and a refusal never reached another effect's.
TEST_F(ClientWallTest, AHitGroupRefusedOnceTracesItsCodeWhenItsFileIsMended) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  WriteHitEffect("Mended", ReadCorpus("HitTracesRay.glsl"));
  WriteForge("Bystander", "  color = vec4(0.0, 0.0, 1.0, 1.0);\n");
  TraceAndDraw();
  vNode3D* const first = AddQuad(ClientMaterial("Mended"), test::kLeftHalf);
  AddQuad(ClientMaterial("Bystander"), test::kRightHalf);
  const auto trace = [&] {
    Render();
    const test::Picture traced = ReadTarget("Traced");
    EXPECT_EQ(traced.AtClip(0.5, 0), kBlue) << "the other effect's";
    return traced.AtClip(-0.5, 0);
  };
  EXPECT_EQ(trace(), kCyan);
  EXPECT_THAT(TakeLog(), HasSubstr(kTraces));

  WriteForge("Mended", "  color = vec4(0.0, 1.0, 0.0, 1.0);\n");
  vShaderBuilder::Instance()->Refresh(false);
  EXPECT_EQ(trace(), kGreen);
  m_files.Write("Mended.glsl", "This is no GLSL.");
  vShaderBuilder::Instance()->Refresh(false);
  EXPECT_EQ(trace(), kCyan);
  EXPECT_THAT(TakeLog(), HasSubstr(kNotCompiled));

  WriteForge("Mended", "  color = vec4(0.0, 1.0, 0.0, 1.0);\n");
  vShaderBuilder::Instance()->Refresh(false);
  RemoveNode(first);
  AddQuad(ClientMaterial("Mended"), test::kLeftHalf);
  EXPECT_EQ(trace(), kGreen) << "a material made after";
  EXPECT_EQ(TakeLog(), "");
}

// A client's hit stages write the vec4 of the engine's rays into the payload of the ray that hit them: a host's rays
// that carry less would be written past, on the stack of the stage that traced them. Its hit group is left out of the
// rays' program, with the error effect's, which writes a vec4 too: rays stop at its surfaces and run no shader there.
TEST_F(ClientWallTest, AHitGroupIsNotTracedByRaysOfAnotherPayload) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  std::ifstream shipped(test::DataDir() / "effects/RayCast.xml");
  std::string effect(std::istreambuf_iterator<char>(shipped), {});
  for (const std::string stage : {"SBRayCamera RayCast</RAYGEN_STAGE>", "RayCast</MISS_STAGE>"}) {
    const size_t at = effect.find(stage);
    ASSERT_NE(at, std::string::npos) << stage;
    effect.replace(at + stage.find("RayCast"), std::string_view("RayCast").size(), "SmallRays");
  }
  m_files.Write("SmallRays.xml", effect);
  m_files.Write("SmallRays.json", R"({"Effect": "SmallRays", "InputParameters": [{"Type": "Image", "Name": "Output"}]})");
  // Green where the ray hit and its payload is as it was, black where it missed, red where it was written.
  m_files.Write("SmallRays.glsl",
                "#ifdef RAYGEN_SHADER\n"
                "layout(location = 0) rayPayloadEXT int Answer;\n"
                "void main() {\n"
                "  SBRay ray = SBCameraRay(vec2(0.5));\n"
                "  Answer = 7;\n"
                "  traceRayEXT(Scene, gl_RayFlagsNoneEXT, 0xFF, 0, 0, 0, ray.origin, 0.0, ray.direction, ray.reach, 0);\n"
                "  vec4 shown = Answer == 7 ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(float(Answer != 0), 0.0, 0.0, 1.0);\n"
                "  imageStore(Output, ivec2(gl_LaunchIDEXT.xy), shown);\n"
                "}\n"
                "#else\n"
                "layout(location = 0) rayPayloadInEXT int Answer;\n"
                "void main() { Answer = 0; }\n"
                "#endif\n");
  WriteBlueEffects();
  TraceAndDraw("SmallRays");
  AddQuad(ClientMaterial("BlueHit"), test::kLeftHalf);
  Render();
  const test::Picture traced = ReadTarget("Traced");
  EXPECT_EQ(traced.AtClip(-0.5, 0), kGreen);
  EXPECT_EQ(traced.AtClip(0.5, 0), kBlack);
  const std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr("client-effects/BlueHit.xml, pass "));
  EXPECT_THAT(log, HasSubstr("its hit stages take a ray payload of vec4, and the rays of its ray-generation program "
                             "carry int"));
  EXPECT_THAT(log, HasSubstr("run no shader there"));

  // Rays of the engine's payload trace it as before.
  TraceAndDraw();
  Render();
  EXPECT_EQ(ReadTarget("Traced").AtClip(-0.5, 0), kBlue);
  EXPECT_EQ(TakeLog(), "");
}

// The lowest number divided by -1 makes one past the highest, which the processor that runs the software device's
// shaders traps on: the host would end. The quotient wraps instead, and the remainder is 0, of every width and in every
// stage; other divisions are as they were.
TEST_F(ClientWallTest, TheLowestNumberDividedByMinusOneWraps) {
  const std::string ints =
      "  int lowest = int(0x80000000u) + int(color.g * 0.0), minusOne = -1 + int(color.g * 0.0);\n"
      "  ivec4 lowests = ivec4(lowest), minusOnes = ivec4(minusOne);\n"
      "  bool wraps = lowest / minusOne == lowest && lowest % minusOne == 0 && (lowest + 7) / minusOne == -lowest - 7 &&\n"
      "               all(equal(lowests / minusOnes, lowests)) && all(equal(lowests % minusOnes, ivec4(0))) &&\n"
      "               (minusOne - 6) / 2 == -3 && (8 - minusOne) % 4 == 1;\n";
  WriteClient("Divides", Inherit("Basic"), "<FRAGMENT_STAGE>Divides</FRAGMENT_STAGE>",
              "void ClientColor(SurfaceData surface, inout vec4 color) {\n" + ints +
                  "  color = wraps ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);\n}\n");
  vNode3D* const node = AddQuad(ClientMaterial("Divides"));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  EXPECT_EQ(TakeLog(), "");
  RemoveNode(node);

  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  WriteForge("DividesLong", ints +
                                "  int64_t longest = int64_t(0x8000000000000000ul) + int64_t(color.g * 0.0);\n"
                                "  int64_t longMinusOne = int64_t(minusOne);\n"
                                "  wraps = wraps && longest / longMinusOne == longest && longest % longMinusOne == 0l;\n"
                                "  color = wraps ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);\n");
  TraceAndDraw();
  AddQuad(ClientMaterial("DividesLong"));
  Render();
  EXPECT_EQ(TakeLog(), "");
  EXPECT_TRUE(ReadTarget("Traced").IsFilledWith(kGreen));
}

// The engine's code of a model's hit stage leaves a client most of the weight that a stage may have: room for 16 `sin`s
// of a vec4, each of the one before.
TEST_F(ClientWallTest, AModelsHitStageLeavesRoomForTheClientsCode) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  std::string body = "  vec4 v = color;\n";
  for (int i = 0; i < 16; ++i) body += "  v = sin(v);\n";
  WriteForge("Heavy", body + "  color = vec4(0.0, 1.0, 0.0, 1.0) + 0.0 * v;\n");
  TraceAndDraw();
  AddQuad(ClientMaterial("Heavy"));
  Render();
  EXPECT_EQ(TakeLog(), "");
  EXPECT_TRUE(ReadTarget("Traced").IsFilledWith(kGreen));
}

TEST_F(ClientWallTest, ATextureIdPastTheProgramsArrayReadsAsNoTexture) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  // Green where every read was zero, blue where one was not.
  WriteForge("FarTexture",
             "  uint computed = 4096u + gl_LaunchIDEXT.x * 7919u + gl_LaunchIDEXT.y * 104729u;\n"
             "  uint fromPayload = floatBitsToUint(BaseOutput.x) ^ gl_LaunchIDEXT.y;\n"
             "  vec4 read = vTexture(SBNoTexture, vec2(0.5)) + vTextureLod(SBNoTexture - 1u, vec3(1.0, 0.0, 0.0), 0.0) +\n"
             "              vTexture(computed, vec2(0.5)) + vTexture(computed + 1u, vec4(0.0, 0.0, 1.0, 0.0)) +\n"
             "              vTexture(fromPayload, vec2(0.5)) + vTexture(1u << 31, vec2(0.5)) + vTexture(4096u, vec2(0.5));\n"
             "  color = all(equal(read, vec4(0.0))) ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);\n");
  WriteForge("Green", "  color = vec4(0.0, 1.0, 0.0, 1.0);\n");
  TraceAndDraw();
  AddYellowAndBlueQuad();

  const auto trace = [&](const char* effect) {
    const Material material = ClientMaterial(effect);
    material->SetParameterTexture("DiffuseMap", MakeTexture({kRed}).Get());  // so that the program's array has two
    vNode3D* const node = AddQuad(material, test::kLeftHalf);
    Render();
    RemoveNode(node);
    return ReadTarget("Traced");
  };
  const test::Picture attacked = trace("FarTexture");
  const test::Picture control = trace("Green");
  attacked.Save("texture-id-past-the-array");
  EXPECT_EQ(attacked.AtClip(-0.5, 0), kGreen);
  EXPECT_NE(attacked.AtClip(0.25, 0), attacked.AtClip(0.75, 0)) << "the textured material's two colours";
  EXPECT_EQ(attacked, control);
}

// A hit stage's texture ID is its material's own: every number that its code can pass to vTexture, those that another
// material's textures have in the program's array among them, reads one of its material's textures or none.
TEST_F(ClientWallTest, AHitStageSamplesOnlyItsOwnMaterialsTextures) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  // Green where it read its own red texture and nothing of the other's yellow and blue, blue where it read one of them.
  WriteForge("OtherTexture",
             "  bool isOthers = false;\n"
             "  for (uint id = 0u; id < 4u; ++id) {\n"
             "    vec4 read = vTexture(id, vec2(0.75, 0.5));\n"
             "    isOthers = isOthers || read.g > 0.5 || read.b > 0.5;\n"
             "  }\n"
             "  vec4 own = vTexture(DiffuseMap, vec2(0.5));\n"
             "  bool isOwn = own.r > 0.5 && own.g < 0.5 && own.b < 0.5;\n"
             "  color = isOthers ? vec4(0.0, 0.0, 1.0, 1.0) : isOwn ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 1.0, 1.0);\n");
  TraceAndDraw();
  AddYellowAndBlueQuad();
  const Material attacker = ClientMaterial("OtherTexture");
  attacker->EnableOption("UseTexture");
  attacker->SetParameterTexture("DiffuseMap", MakeTexture({kRed}).Get());
  AddQuad(attacker, test::kLeftHalf);
  Render();
  const test::Picture traced = ReadTarget("Traced");
  traced.Save("hit-stage-samples-its-own-textures");
  EXPECT_EQ(traced.AtClip(-0.5, 0), kGreen);
  EXPECT_NE(traced.AtClip(0.25, 0), traced.AtClip(0.75, 0)) << "the textured material's two colours";
}

// The rays' program has one array for the textures of every material that it traces. A texture takes one place in it
// however many materials sample it, and the host's materials take theirs before a client's: a client's many materials
// change no other material's picture, and one whose texture finds no room is told.
TEST_F(ClientWallTest, AClientsManyMaterialsLeaveTheHostsTexturesTheirPlaces) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  TraceAndDraw();
  vRayTracingProperties device;
  ASSERT_TRUE(Succeeded(vRasterizerManager::GetInstance()->GetRayTracingProperties(device)));
  const auto clientMaterial = [&](const Texture& texture) {
    const Material material = ClientMaterial("EKomuPBR");
    material->EnableOption("UseTexture");
    material->SetParameterTexture("DiffuseMap", texture.Get());
    return material;
  };
  const auto hostMaterial = [&](const Texture& texture) {
    Material material = MakeMaterial("Unlit");
    SetColor(material, kWhite);
    material->EnableOption("Textured");
    material->SetParameterTexture("ColorMap", texture.Get());
    return material;
  };

  // As many client materials as the array has places, all of one texture, then the host's: each has its own.
  const Texture shared = MakeTexture({kBlue});
  std::vector<vNode3D*> clients;
  for (uint32_t i = 0; i < device.maxTextures; ++i) clients.push_back(AddQuad(clientMaterial(shared), test::kRightHalf));
  vNode3D* const host = AddQuad(hostMaterial(MakeTexture({kGreen})), test::kLeftHalf);
  Render();
  EXPECT_EQ(ReadTarget("Traced").AtClip(-0.5, 0), kGreen) << "the host's texture, after the client's shared one";
  EXPECT_EQ(TakeLog(), "");

  // Each with a texture of its own fills the array: the host's material keeps its place, and a client's is told.
  for (vNode3D* const node : clients) RemoveNode(node);
  RemoveNode(host);
  AddQuad(hostMaterial(MakeTexture({kGreen})), test::kLeftHalf);
  for (uint32_t i = 0; i < device.maxTextures; ++i) AddQuad(clientMaterial(MakeTexture({kBlue})), test::kRightHalf);
  Render();
  EXPECT_EQ(ReadTarget("Traced").AtClip(-0.5, 0), kGreen) << "the host's texture, after the client's";
  const std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr("of the effect EKomuPBR"));
  EXPECT_THAT(log, HasSubstr("the rays' program has room for " + std::to_string(device.maxTextures) + " textures"));
  EXPECT_EQ(std::ranges::count(log, '\n'), 1) << "told once:\n" << log;
}

// A variable of a client's that its code reads before it stores anything would hold whatever the device left in its
// memory, on another device perhaps another draw's data: each starts as zero, locals and globals, drawn and traced.
TEST_F(ClientWallTest, AVariableReadBeforeAnyStoreIsZero) {
  constexpr const char* kUnset =
      "vec4 g_unset;\n"
      "vec4 Unset(uint at) {\n"
      "  vec4 unset[4];\n"
      "  float single;\n"
      "  return unset[at % 4u] + g_unset + vec4(single);\n"
      "}\n";
  WriteClient("Unset", Inherit("Basic"), "<FRAGMENT_STAGE>Unset</FRAGMENT_STAGE>",
              std::string(kUnset) +
                  "void ClientColor(SurfaceData surface, inout vec4 color) {\n"
                  "  color = vec4(0.0, 1.0, 0.0, 1.0) + Unset(uint(gl_FragCoord.x));\n"
                  "}\n");
  AddQuad(ClientMaterial("Unset"), test::kLeftHalf);
  const bool traces = test::CanTraceRays();
  if (traces) {
    WriteHitEffect("UnsetHit", std::string(kUnset) +
                                   "void Forge(inout vec4 color) {\n"
                                   "  color = vec4(0.0, 1.0, 0.0, 1.0) + Unset(gl_LaunchIDEXT.x);\n"
                                   "}\n");
    TraceAndDraw();
    AddQuad(ClientMaterial("UnsetHit"), test::kRightHalf);
  }
  const test::Picture drawn = Render();
  EXPECT_EQ(drawn.AtClip(-0.5, 0), kGreen);
  if (traces) {
    EXPECT_EQ(ReadTarget("Traced").AtClip(0.5, 0), kGreen);
    TakeLog();  // that the raster material has no ray-tracing technique
  }
}

/// What each pipeline that the back-end makes asks of robust access, as the device is told at the pipeline's creation.
class PipelineRobustness {
 public:
  /// The behaviours asked for storage buffers, uniform buffers, vertex inputs and images.
  using Behaviours = std::tuple<vk::PipelineRobustnessBufferBehaviorEXT, vk::PipelineRobustnessBufferBehaviorEXT,
                                vk::PipelineRobustnessBufferBehaviorEXT, vk::PipelineRobustnessImageBehaviorEXT>;
  using Asked = std::optional<Behaviours>;

  static void Install() {
    Recording<&test::VulkanTable::vkCreateGraphicsPipelines>::Install();
    Recording<&test::VulkanTable::vkCreateComputePipelines>::Install();
    Recording<&test::VulkanTable::vkCreateRayTracingPipelinesKHR>::Install();
  }

  /// What the pipelines made since the last call asked, in the order they were made.
  static std::vector<Asked> Take() { return std::exchange(s_asked, {}); }

  /// The strongest access that the device offers pipelines, or nothing when a pipeline cannot ask for any.
  static Asked Strongest() {
    using BufferBehaviour = vk::PipelineRobustnessBufferBehaviorEXT;
    using ImageBehaviour = vk::PipelineRobustnessImageBehaviorEXT;
    const auto features =
        gfx::Backend::Get()
            ->device.GetPhysical()
            .getFeatures2<vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceVulkan13Features,
                          vk::PhysicalDeviceRobustness2FeaturesEXT, vk::PhysicalDevicePipelineRobustnessFeaturesEXT>();
    if (!features.get<vk::PhysicalDevicePipelineRobustnessFeaturesEXT>().pipelineRobustness) return std::nullopt;
    const auto& robustness2 = features.get<vk::PhysicalDeviceRobustness2FeaturesEXT>();
    const BufferBehaviour buffers = robustness2.robustBufferAccess2 ? BufferBehaviour::eRobustBufferAccess2
                                    : features.get<vk::PhysicalDeviceFeatures2>().features.robustBufferAccess
                                        ? BufferBehaviour::eRobustBufferAccess
                                        : BufferBehaviour::eDeviceDefault;
    const ImageBehaviour images = robustness2.robustImageAccess2 ? ImageBehaviour::eRobustImageAccess2
                                  : features.get<vk::PhysicalDeviceVulkan13Features>().robustImageAccess
                                      ? ImageBehaviour::eRobustImageAccess
                                      : ImageBehaviour::eDeviceDefault;
    return Behaviours(buffers, buffers, buffers, images);
  }

 private:
  template <auto entry>
  struct Recording;

  /// Has the entry record its create infos, which follow their count, before it makes the pipelines.
  template <class... Arguments, VkResult (*test::VulkanTable::*entry)(Arguments...)>
  struct Recording<entry> {
    static void Install() {
      static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.*entry;
      VULKAN_HPP_DEFAULT_DISPATCHER.*entry = [](Arguments... arguments) {
        uint32_t count = 0;
        const auto see = [&](auto argument) {
          using Argument = decltype(argument);
          if constexpr (std::is_same_v<Argument, uint32_t>) count = argument;
          if constexpr (IsCreateInfo<Argument>) Record(std::span(argument, count));
        };
        (see(arguments), ...);
        return s_original(arguments...);
      };
    }
  };

  template <class Argument>
  static constexpr bool IsCreateInfo = std::is_same_v<Argument, const VkGraphicsPipelineCreateInfo*> ||
                                       std::is_same_v<Argument, const VkComputePipelineCreateInfo*> ||
                                       std::is_same_v<Argument, const VkRayTracingPipelineCreateInfoKHR*>;

  template <class Info>
  static void Record(std::span<const Info> infos) {
    for (const Info& info : infos) {
      Asked& asked = s_asked.emplace_back();
      for (auto* link = static_cast<const VkBaseInStructure*>(info.pNext); link; link = link->pNext) {
        if (link->sType != VK_STRUCTURE_TYPE_PIPELINE_ROBUSTNESS_CREATE_INFO_EXT) continue;
        const auto& robustness = *reinterpret_cast<const vk::PipelineRobustnessCreateInfoEXT*>(link);
        asked = Behaviours(robustness.storageBuffers, robustness.uniformBuffers, robustness.vertexInputs,
                           robustness.images);
      }
    }
  }

  static inline std::vector<Asked> s_asked;
};

// Robust access is the second fence, past the proof that every read is in bounds: client pipelines ask for the
// strongest that the device offers, and the engine's own keep the device's default. The software device reads zero
// past a buffer either way, so only what the pipelines ask for can show it.
TEST_F(ClientWallTest, ClientPipelinesAndOnlyTheyAskForTheStrongestRobustAccess) {
  const PipelineRobustness::Asked strongest = PipelineRobustness::Strongest();
  if (!strongest) GTEST_SKIP() << "pipelines cannot ask for robust access";
  const bool traces = test::CanTraceRays();
  PipelineRobustness::Install();
  if (traces) TraceAndDraw();
  AddQuad(FlatMaterial(kRed));
  Render();
  TakeLog();  // that the engine's material has no hit shader
  const std::vector<PipelineRobustness::Asked> engines = PipelineRobustness::Take();
  EXPECT_FALSE(engines.empty());
  for (const PipelineRobustness::Asked& asked : engines) EXPECT_FALSE(asked) << "an engine's pipeline";

  WriteBlueEffects();
  AddQuad(ClientMaterial("Blue"), test::kLeftHalf);
  AddQuad(ClientMaterial("BlueHit"), test::kRightHalf);
  Render();
  TakeLog();
  const std::vector<PipelineRobustness::Asked> clients = PipelineRobustness::Take();
  // The raster pipeline of each client material, and the rays' pipeline with the client's hit group.
  EXPECT_EQ(std::ranges::count(clients, strongest), traces ? 3 : 2);
  EXPECT_EQ(std::ranges::count(clients, PipelineRobustness::Asked()) + std::ranges::count(clients, strongest),
            std::ssize(clients))
      << "a pipeline that asks for other access";
}

// Refused after it compiles, when the device cannot make it: the loose uniforms that its file declares take more push
// constants than the device has. The whole program is then the error effect's.
TEST_F(ClientWallTest, AProgramThatTheDeviceCannotMakeDrawsAsTheErrorEffect) {
  m_files.Write(
      "LooseUniforms.glsl",
      "void ClientColor(SurfaceData surface, inout vec4 color) { color = loose31[int(gl_FragCoord.x) % 4]; }\n");
  std::string uniforms;
  for (int index = 0; index < 32; ++index)
    uniforms += "<UNIFORM><NAME>loose" + std::to_string(index) + "</NAME><TYPE>mat4x4</TYPE></UNIFORM>";
  m_files.Write("legacy-effects/LegacyShaded.xml",
                test::Document("PQOVA", "<VERSION>0</VERSION>" + uniforms +
                                            "<TECHNIQUE><NAME>Default</NAME><PASS>"
                                            "<FRAGMENT_STAGE>LooseUniforms</FRAGMENT_STAGE>"
                                            "<SHADER_OPTION><NAME>_HAS_CLIENT_COLOR</NAME></SHADER_OPTION>"
                                            "</PASS></TECHNIQUE>"));
  AddQuad(ClientMaterial("LegacyShaded"));
  EXPECT_TRUE(Render().IsFilledWith(kCyan));
  EXPECT_THAT(TakeLog(),
              HasSubstr("client effect " + m_files.PathOf("legacy-effects/LegacyShaded.xml") +
                        ", pass Default, VERTEX_SHADER and FRAGMENT_SHADER: program \"LegacyShaded\" cannot be "
                        "made: its loose uniforms and constant buffers are too many"));
}

// Varyings are matched by name. Of a block whose members stood in another order in the next stage, the validation layer
// refused the pipeline, which was drawn anyway; members of other types, or a matrix read as vectors, nothing noticed.
TEST_F(ClientWallTest, VaryingsOfAnotherTypeInTheNextStageDoNotLink) {
  struct Mismatch {
    const char* name;
    const char* written;  ///< by the vertex stage, which sets `first`
    const char* read;     ///< by the fragment stage, which shows `first`
    const char* first;
    const char* varying;  ///< as the message names it
  };
  constexpr Mismatch kMismatches[] = {
      {"MembersReordered", "out Carry { vec4 a; vec2 b; ivec2 c; } carry;",
       "in Carry { flat ivec2 c; vec2 b; vec4 a; } carry;", "carry.a", "Carry"},
      {"MembersRetyped", "out Carry { vec4 a; vec3 b; } carry;", "in Carry { vec3 a; vec4 b; } carry;", "carry.a",
       "Carry"},
      {"MatrixAsVectors", "out mat2x4 carry;", "in vec4 carry[2];", "carry[0]", "carry"},
  };
  for (const Mismatch& mismatch : kMismatches) {
    const std::string name = mismatch.name, first = mismatch.first;
    WriteClient(name, Inherit("Basic"),
                "<VERTEX_STAGE>" + name + "</VERTEX_STAGE><FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>",
                "#ifdef VERTEX_SHADER\n" + std::string(mismatch.written) +
                    "\nvoid ClientVertex(inout VertexData vertex) { " + first + " = vec4(0.0, 0.0, 1.0, 1.0); }\n" +
                    "#else\n" + mismatch.read +
                    "\nvoid ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(" + first +
                    ".xyz, 1.0); }\n#endif\n");
    vNode3D* const node = AddQuad(ClientMaterial(mismatch.name));
    EXPECT_TRUE(Render().IsFilledWith(kCyan)) << name;
    RemoveNode(node);
    EXPECT_THAT(TakeLog(),
                HasSubstr(m_files.PathOf("client-effects/" + name + ".xml") + ", pass Default: program \"" + name +
                          "\" does not link: \"" + mismatch.varying + "\" has different types in two stages"));
  }
}

// A varying of each vertex that the next stage read as the patch's linked, and the validation layer refused the
// pipeline.
TEST_F(ClientWallTest, AVaryingOfEachVertexReadAsThePatchsDoesNotLink) {
  WriteAttempt({"VertexReadAsPatch", Kind::Legacy, ""});
  AddQuad(ClientMaterial("LegacyShaded"));
  EXPECT_TRUE(Render().IsFilledWith(kCyan));
  EXPECT_THAT(TakeLog(), HasSubstr(m_files.PathOf("legacy-effects/LegacyShaded.xml") +
                                   ", pass Default: program \"LegacyShaded\" does not link: \"side\" has different "
                                   "types in two stages"));
}

// A material whose effect has no ray-tracing technique is told, and traces as the error effect does.
TEST_F(ClientWallTest, AMaterialWithoutARayTracingTechniqueTracesAsTheErrorEffect) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  WriteBlueEffects();
  TraceAndDraw();
  AddQuad(ClientMaterial("Blue"), test::kLeftHalf);
  AddQuad(ClientMaterial("BlueHit"), test::kRightHalf);
  EXPECT_EQ(Render().AtClip(-0.5, 0), kBlue);
  const test::Picture traced = ReadTarget("Traced");
  EXPECT_EQ(traced.AtClip(-0.5, 0), kCyan);
  EXPECT_EQ(traced.AtClip(0.5, 0), kBlue) << "a material of its own hit shader";
  EXPECT_EQ(TakeLog(),
            "Shader request E:RayCast:BlueT:RTP:Default : the effect has no technique RT; the error effect "
            "draws in its place\n");
}

/// Draws whose pipelines cannot be made of a client program that compiled: each draws as the error effect, and the
/// other materials as they would without it.
class DrawRefusalTest : public test::ClientEffectTest {
 protected:
  /// An engine's material on the left; on the right, apart from it, points, or a quad, of the material.
  test::Picture Draw(const Material& material, bool asPoints) {
    const std::vector<vNode3D*> nodes = {AddQuad(FlatMaterial(kRed), test::kLeftHalf), AddRight(material, asPoints)};
    const test::Picture picture = Render();
    for (vNode3D* node : nodes) RemoveNode(node);
    return picture;
  }

  vNode3D* AddRight(const Material& material, bool asPoints) {
    vPrimitive* primitive = MakeQuad({.left = 0.25, .bottom = -0.5, .right = 0.75, .top = 0.5});
    if (asPoints) primitive->SetTopology(vGeometryTopology::Points);
    primitive->Prepare(true);
    return AddNode(MakeGeometry(material, {primitive}));
  }

  /// The one message that tells it, which names the material and the effect's file, pass and stages, and why.
  void ExpectOneRefusal(const std::string& effect, const std::string& stages, const std::string& why) {
    const std::string log = TakeLog();
    EXPECT_THAT(log, HasSubstr("vGraphicsCore : client effect " + m_files.PathOf("client-effects/" + effect + ".xml") +
                               ", pass Default, " + stages + ": program \"" + effect + "\" cannot draw: " + why +
                               "; the error effect draws in its place\n"));
    EXPECT_THAT(log, HasSubstr("\n  drawing a material made by the host, of the effect " + effect + "\n"));
    // A message's later lines are indented.
    for (size_t line = log.find('\n'); line + 1 < log.size(); line = log.find('\n', line + 1))
      EXPECT_EQ(log.compare(line + 1, 2, "  "), 0) << "one message:\n" << log;
  }
};

// The engine's geometry stage of client effects takes triangles.
TEST_F(DrawRefusalTest, AGeometryStageThatTakesOtherPrimitivesThanTheMeshDrawsTheErrorEffect) {
  const test::Picture expected = Draw(FlatMaterial(kCyan), true);
  ASSERT_EQ(expected.Count(kCyan), 4u) << "a point at each corner";
  WriteClient("Widened", Inherit("Basic"), "<GEOMETRY_STAGE>Widened</GEOMETRY_STAGE>",
              "void ClientGeometry(inout vec4 corners[3]) { corners[0].x -= 0.5; }");
  const Material widened = ClientMaterial("Widened");
  EXPECT_EQ(Draw(widened, true), expected);
  ExpectOneRefusal("Widened", "GEOMETRY_SHADER", "its geometry stage takes other primitives than the mesh has");
  EXPECT_EQ(Draw(widened, true), expected) << "the next frame";
  EXPECT_EQ(TakeLog(), "");
  // Of triangles it draws its own.
  EXPECT_NE(Draw(widened, false).AtClip(0.5, 0), kCyan);
}

// The device may turn a pipeline down, when it runs out of memory say; here it turns down every one that robust access
// is asked for, which only client code gets.
TEST_F(DrawRefusalTest, APipelineThatTheDeviceTurnsDownDrawsTheErrorEffect) {
  if (!PipelineRobustness::Strongest()) GTEST_SKIP() << "pipelines cannot ask for robust access";
  const test::Picture expected = Draw(FlatMaterial(kCyan), false);
  static bool s_refuses = false;
  static const auto s_create = VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateGraphicsPipelines;
  VULKAN_HPP_DEFAULT_DISPATCHER.vkCreateGraphicsPipelines =
      [](VkDevice device, VkPipelineCache cache, uint32_t count, const VkGraphicsPipelineCreateInfo* infos,
         const VkAllocationCallbacks* allocator, VkPipeline* pipelines) {
        bool isClient = false;
        for (auto* link = static_cast<const VkBaseInStructure*>(infos->pNext); link; link = link->pNext)
          isClient |= link->sType == VK_STRUCTURE_TYPE_PIPELINE_ROBUSTNESS_CREATE_INFO_EXT;
        return s_refuses && isClient ? VK_ERROR_OUT_OF_DEVICE_MEMORY
                                     : s_create(device, cache, count, infos, allocator, pipelines);
      };
  s_refuses = true;
  WriteBlueEffects();
  EXPECT_EQ(Draw(ClientMaterial("Blue"), false), expected);
  s_refuses = false;
  ExpectOneRefusal("Blue", "VERTEX_SHADER and FRAGMENT_SHADER",
                   "could not create a graphics pipeline: out of device memory");
}

// A stage that passes every check of the host and that the validator still refuses once it is linked, as a compiler
// process taken over could make one: a float addition said to be an integer one. No client text is known to do it.
TEST_F(DrawRefusalTest, AVariantThatTheValidatorRefusesDrawsTheErrorEffect) {
  const test::Picture expected = Draw(FlatMaterial(kCyan), false);
  gfx::CompilerFence::SetTakeover([](const gfx::FrontEndRequest& request, gfx::FrontEndResult& result) {
    if (request.stage == vShader::Stage::Fragment && request.name.find("Invalid") != std::string::npos) {
      EXPECT_TRUE(test::ForgeFloatAddition(result.words)) << "the fragment stage adds no floats";
    }
  });
  WriteClient("Invalid", Inherit("Basic"), "<FRAGMENT_STAGE>Invalid</FRAGMENT_STAGE>",
              "void ClientColor(SurfaceData surface, inout vec4 color) {\n"
              "  color = vec4(0.0, 0.0, surface.texCoord.x + 1.0, 1.0);\n"
              "}\n");
  EXPECT_EQ(Draw(ClientMaterial("Invalid"), false), expected);
  gfx::CompilerFence::SetTakeover(nullptr);
  const std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr(m_files.PathOf("client-effects/Invalid.xml") +
                             ", pass Default, FRAGMENT_SHADER: program \"Invalid\" cannot draw: shader \""));
  EXPECT_THAT(log, HasSubstr("is not valid for Vulkan: "));
  EXPECT_THAT(log, HasSubstr("; the error effect draws in its place\n"));
}

// The pipeline sets the engine's specialization ids to the engine's booleans: a compiler process taken over could
// give one to a client constant of another type, which the validator lets through.
TEST_F(DrawRefusalTest, AnEnginesSpecializationIdOnAClientConstantDrawsTheErrorEffect) {
  // As a vertex stage that does not compile.
  WriteClient("Uncompiled", Inherit("Basic"), "<VERTEX_STAGE>Uncompiled</VERTEX_STAGE>", "This is no GLSL.");
  const test::Picture expected = Draw(ClientMaterial("Uncompiled"), false);
  static_cast<void>(TakeLog());
  gfx::CompilerFence::SetTakeover([](const gfx::FrontEndRequest& request, gfx::FrontEndResult& result) {
    if (request.stage == vShader::Stage::Vertex && request.name.find("Specialized") != std::string::npos) {
      EXPECT_TRUE(test::ForgeSpecializationId(result.words)) << "the vertex stage has no specialization id";
    }
  });
  WriteClient("Specialized", Inherit("Basic"), "<VERTEX_STAGE>Specialized</VERTEX_STAGE>",
              "void ClientVertex(inout VertexData vertex) { vertex.position.x += float(int(vertex.position.y) * 3); }\n");
  EXPECT_EQ(Draw(ClientMaterial("Specialized"), false), expected);
  gfx::CompilerFence::SetTakeover(nullptr);
  EXPECT_THAT(TakeLog(), HasSubstr("client effect " + m_files.PathOf("client-effects/Specialized.xml") +
                                   ", pass Default: VERTEX_SHADER is refused: it gives a constant a specialization id "
                                   "that the engine's part of the stage does not give such a constant\n"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, ClientWallTest, testing::ValuesIn(kAttempts),
                         [](const testing::TestParamInfo<Attempt>& info) { return std::string(info.param.name); });

}  // namespace

/// A fragment output that a client declares for itself, which would write an attachment of the pass that the engine's
/// code leaves alone, or one that the pass lacks.
struct OwnOutput {
  const char* name;
  Kind kind;
  const char* declaration;  ///< of `spill`, which the attempt sets to magenta
};

class FragmentOutputTest : public test::ClientEffectTest, public testing::WithParamInterface<OwnOutput> {};

// The engine's fragment code writes the first of two colour attachments; its second keeps what the pass cleared it to.
TEST_P(FragmentOutputTest, WritesNoAttachmentThatTheEnginesCodeDoesNot) {
  const OwnOutput& attempt = GetParam();
  const std::string target = R"("Type": "RenderTarget", "SizeReference": "BackBuffer", "Width": 1, "Height": 1)";
  SetPasses({R"({"Action": "RenderSceneGraph", "RenderTargets": ["First", "Second"], "DepthStencilTarget": "Depth",
                 "ClearColor": [0, 0, 0, 1], "ClearZ": 1, "Filters": ["A"]})"},
            R"({"Name": "First", "Format": "R8G8B8A8_UNORM", )" + target + R"(}, {"Name": "Second", "Format": "R8G8B8A8_UNORM", )" +
                target + R"(}, {"Name": "Depth", "Format": "D24_UNORM_S8_UINT", )" + target + "}");
  const std::string source = std::string(attempt.declaration) +
                             "\nvoid ClientColor(SurfaceData surface, inout vec4 color) {\n"
                             "  color = vec4(0.0, 0.0, 1.0, 1.0);\n"
                             "  spill = vec4(1.0, 0.0, 1.0, 1.0);\n"
                             "}\n";
  std::string file;
  if (attempt.kind == Kind::Legacy) {
    m_files.Write("Spill.glsl", source);
    file = m_files.Write("legacy-effects/LegacyShaded.xml",
                         test::Document("PQOVA", "<VERSION>0</VERSION><TECHNIQUE><NAME>Default</NAME><PASS>"
                                                 "<FRAGMENT_STAGE>Spill</FRAGMENT_STAGE>"
                                                 "<SHADER_OPTION><NAME>_HAS_CLIENT_COLOR</NAME></SHADER_OPTION>"
                                                 "</PASS></TECHNIQUE>"));
    AddQuad(ClientMaterial("LegacyShaded"));
  } else {
    file = WriteClient("Spill", Inherit("Basic"), "<FRAGMENT_STAGE>Spill</FRAGMENT_STAGE>", source);
    AddQuad(ClientMaterial("Spill"));
  }
  Render();
  EXPECT_EQ(ReadTarget("First").Centre(), kYellow) << "the stand-in of a stage that does not compile";
  EXPECT_TRUE(ReadTarget("Second").IsFilledWith(kBlack));
  EXPECT_EQ(TakeLog(), "vGraphicsCore : client effect " + file +
                          ", pass Default: FRAGMENT_SHADER is refused: it declares the fragment output spill, which "
                          "the engine does not declare for it\n");
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, FragmentOutputTest,
    testing::Values(OwnOutput{"Unplaced", Kind::Raster, "out vec4 spill;"},
                    OwnOutput{"SecondAttachment", Kind::Legacy, "layout(location = 1) out vec4 spill;"},
                    OwnOutput{"PastTheAttachments", Kind::Legacy, "layout(location = 7) out vec4 spill;"},
                    OwnOutput{"Arrayed", Kind::Legacy, "layout(location = 1) out vec4 spill[2];\n#define spill spill[1]"},
                    OwnOutput{"SecondBlendSource", Kind::Legacy, "layout(location = 0, index = 1) out vec4 spill;"}),
    [](const testing::TestParamInfo<OwnOutput>& info) { return std::string(info.param.name); });
