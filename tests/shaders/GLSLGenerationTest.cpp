// The text of generated declarations, at every API level.

#include <gmock/gmock.h>

#include "EffectXml.h"
#include "graphics/vBackendManager.h"
#include "graphics/vCapabilitiesManager.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "shaders/glsl/GLSLWriterVariants.h"
#include "shaders/glsl/vGLSLVulkanWriter.h"
#include "shaders/glsl/vStageAssembler.h"
#include "shaders/permutation/PipelineDescription.h"
#include "shaders/sources/vShaderSources.h"
#include "support/EffectTest.h"

namespace {

using namespace xml;
using testing::HasSubstr;
using testing::Not;
using Feature = vCapabilitiesManager::Feature;
using Stage = vShader::Stage;
using Type = vEffectParameter::Type;

// Tests fill `m_names`, `m_declared` and `m_streams`, and `Generate` turns them into the text of
// one stage. They can change the members and generate again, since nothing is carried over but the
// declarations themselves.
class GLSLGeneration : public test::EffectTest {
 protected:
  GLSLGeneration() { m_sources.AddProvider(vShaderLibrary::Create(vShaderLibrary::Type::Disk, {})); }

  // The change is made in the shared manager, not in the fixture, so it also holds for every later
  // `Generate` of the same test.
  static void SetFeature(Feature feature, bool on) {
    vCapabilitiesManager::GetInstance()->SetFeatureSupported(feature, on);
  }

  // The location is a fixed 5, which differs from the bindings in most expected texts and so shows
  // which of the two was written. By default an entry belongs to all stages; a mask of 0 stands
  // for none.
  static vResourcesGenerationDescription::Entry Entry(const char* name, uint16_t binding, uint32_t stageMask = ~0u) {
    return {.name = name, .stageMask = stageMask, .binding = binding, .location = 5};
  }

  // A failed status is reported as a test failure, but the text is still returned, so the caller's
  // own checks run too. `m_sections` holds the section names of the latest call only.
  template <class Writer = vGLSLDesktopWriter>
  std::string Generate(Stage stage) {
    const Writer writer;
    const auto text = vShaderConcatenation::Create();
    EXPECT_EQ(vStageAssembler::GenerateStage(&writer, m_sources, {stage, m_names, m_declared, m_streams}, text.Get()),
              kStatusOk);
    m_sections.clear();
    for (const auto& section : text->GetSections()) m_sections += section.name + " ";
    return text->MoveSource();
  }

  void DeclareOneOfEachKind() {
    WriteConstantBuffer("Block", Tag("NAME", "block") + Typed("UNIFORM", "tint", "float4", Tag("ARRAY_SIZE", "2")));
    m_declared.pushConstants = {{Entry("push", 0), Type::Float4}};
    // "Missing" has no file. Generation must leave it out and still succeed. "Block" is wrapped in
    // a condition that holds when either A or B is defined.
    m_declared.constantBlocks = {{Entry("Missing", 0)}, {Entry("Block", 1), {"A", "B"}}};
    m_declared.textures = {{Entry("flat", 3), vEffectSamplerType::Sampler2D},
                           {Entry("volume", 4), vEffectSamplerType::Sampler3D},
                           {Entry("lines", 5), vEffectSamplerType::Sampler1D, true},
                           {Entry("raw", 6), vEffectSamplerType::Texture2D}};
    // The last number is a mask of qualifiers: 0b10000 is written as `writeonly`, and 0b1001 on
    // the storage buffer below as `coherent readonly`.
    m_declared.images = {{Entry("image", 2), vEffectImageFormat::RGBA8, vEffectImageType::UImage2D, 0b10000},
                         {Entry("elsewhere", 3, 0)}};
    m_declared.storageBuffers = {
        {Entry("Data", 1), {{"a", "mat3"}, {"b[]", "f16vec2"}}, "data", vEffectLayoutQualifier::Std430, 0b1001},
        {Entry("Elsewhere", 2, 0), {{"a", "int"}}}};
    // Unlike images and storage buffers, a texture buffer is declared even with a stage mask of 0:
    // the tests expect "texels" in the text.
    m_declared.textureBuffers = {Entry("texels", 7, 0)};
    m_declared.accelerationStructures = {Entry("scene", 8)};
  }

  vShaderSources m_sources;
  std::vector<ZUN::vString> m_names;
  vResourcesGenerationDescription m_declared;
  std::vector<vEffectStreamDesc> m_streams;
  std::string m_sections;
};

// The search for a piece starts where the previous one began, not where it ended, so neighbouring
// pieces may overlap, and the same piece given twice matches one place. A failed ASSERT leaves
// this function only; the calling test goes on.
void ExpectInOrder(const std::string& text, std::initializer_list<std::string_view> pieces) {
  size_t position = 0;
  for (const std::string_view piece : pieces) {
    position = text.find(piece, position);
    ASSERT_NE(position, text.npos) << "lacks, or has too early:\n" << piece << "\nin:\n" << text;
  }
}

TEST_F(GLSLGeneration, DesktopDeclarations) {
  DeclareOneOfEachKind();
  const std::string text = Generate(Stage::Fragment);
  EXPECT_EQ(m_sections, "Uniforms Block Samplers Images UnorderedBuffers TextureBuffers ");
  ExpectInOrder(
      text, {"uniform vec4 push;\n",
             "#if defined A || defined B\nlayout (std140, binding=1) uniform Block\n{\nvec4 tint[2];\n} block;\n"
             "#define Use_sb_Block\n#endif\n",
             "layout (binding=3)uniform sampler2D flat;\n", "layout (binding=5)uniform sampler1D lines[];\n",
             "uniform writeonly layout (rgba8, binding=2) uimage2D image;\n",
             "layout (std430, binding = 1) coherent readonly buffer Data{\n    mat3 a;\n  f16vec2 b[];\n} data;\n",
             "layout (binding=7)uniform samplerBuffer texels;\n"});
  // "lsewhere" covers both the image "elsewhere" and the buffer "Elsewhere", whose masks name no
  // stage. "raw" is a texture without a sampler, which the desktop writer skips, as it does the
  // acceleration structure and the `SBInit` functions.
  for (const char* absent : {"raw", "lsewhere", "scene", "SBInit"}) EXPECT_THAT(text, Not(HasSubstr(absent)));
}

TEST_F(GLSLGeneration, VulkanDeclarations) {
  DeclareOneOfEachKind();
  // The last flag makes these textures IDs: they become plain `uint` globals instead of samplers.
  // `SBInitTextures` sets each to its own number, 0 or 1, or to 0xFFFFFFFF when the material has
  // no such texture.
  m_declared.textures.Append({Entry("id0", 0), vEffectSamplerType::Sampler2D, false, true});
  m_declared.textures.Append({Entry("id1", 0), vEffectSamplerType::Sampler2D, false, true});
  const std::string set = "layout (set = eBindPoint_MaterialResources, ";
  // No block is reached by address yet, so the body of `SBInitConstantBuffers` is empty. The
  // function must exist all the same, because shader code calls it.
  ExpectInOrder(Generate<vGLSLVulkanWriter>(Stage::ClosestHit),
                {"#define eBindPoint_ConstantBuffer 3\n",
                 "layout( push_constant ) uniform constants\n{\n  vec4 push;\n} PushConstants;\n",
                 "layout (std140, set = eBindPoint_ConstantBuffer, binding = 1) uniform Block\n",
                 "void SBInitConstantBuffers(in uint64_t iUniformsAddr, in uint iUniformsOffsets[16])\n{\n}",
                 set + "binding=6) uniform texture2D raw;\nuint id0;\nuint id1;\n",
                 "void SBInitTextures()\n{\nid0 = SBMaterialTexture(0u) == 0xFFFFFFFFu ? 0xFFFFFFFFu : 0u;\n"
                 "id1 = SBMaterialTexture(1u) == 0xFFFFFFFFu ? 0xFFFFFFFFu : 1u;\n}",
                 "writeonly " + set + "rgba8, binding=2) uniform uimage2D image;\n",
                 set + "std430, binding = 1) coherent readonly buffer Data{",
                 set + "binding=7) uniform samplerBuffer texels;\n",
                 set + "binding=8) uniform accelerationStructureEXT scene;\n"});

  // As a device address, the block turns into a buffer reference with a global `block`, which the
  // init function points at the material's base address plus the block's offset. Turning the EXT
  // feature off switches the scene to the NV type.
  m_declared.constantBlocks[1].isDeviceAddress = true;
  SetFeature(Feature::RayTracingEXT, false);
  ExpectInOrder(Generate<vGLSLVulkanWriter>(Stage::ClosestHit),
                {"layout (std140, buffer_reference) buffer Block\n{\nvec4 tint[2];\n};\nBlock block;\n",
                 "{\n  block = Block(iUniformsAddr + iUniformsOffsets[1]);\n}", "accelerationStructureNV"});
}

TEST_F(GLSLGeneration, LowerLevelsEmulateBlocksAndLackSamplerTypes) {
  DeclareOneOfEachKind();
  // Without uniform blocks, the block becomes a struct and a uniform named after it. The define
  // lets shader code go on writing `block.tint`.
  const char* emulated = "struct NoUBO_Block\n{\nvec4 tint[2];\n};\nuniform NoUBO_Block Block;\n#define block Block\n";
  // Sums a text up as the kind of block followed by the samplers found. The space before each name
  // also separates the words of the result.
  const auto describe = [&](const std::string& text) {
    std::string found = text.find(emulated) != text.npos ? "emulated" : "block";
    for (const char* name : {" flat", " volume", " lines"}) found += text.find(name) != text.npos ? name : "";
    return found;
  };
  EXPECT_EQ(describe(Generate<vGLSLDesktopNoUBOWriter>(Stage::Vertex)), "emulated flat volume lines");
  // The reduced level has no 1D samplers, and the ES level below has neither 1D nor 3D ones.
  EXPECT_EQ(describe(Generate<vGLSLReducedWriter>(Stage::Vertex)), "block flat volume");
  EXPECT_EQ(describe(Generate<vGLSLReducedNoUBOWriter>(Stage::Vertex)), "emulated flat volume");
  EXPECT_EQ(describe(Generate<vGLSLESWriter>(Stage::Vertex)), "emulated flat");

  std::string nameless;
  // Here the struct is closed and the uniform declared without a define after them.
  vGLSLESWriter().EndConstantBuffer({}, "Block", "", nameless);
  EXPECT_EQ(nameless, "};\nuniform NoUBO_Block Block;\n");
}

TEST_F(GLSLGeneration, EmulatedBlocksAreDescribedMemberByMember) {
  WriteConstantBuffer("Block", Tag("NAME", "block") + Typed("UNIFORM", "i", "int") + Typed("UNIFORM", "d", "mat4x4d") +
                                   Typed("UNIFORM", "v", "float3", Tag("ARRAY_SIZE", "2")));
  vEffectDesc effect{.constantBuffers = {{.name = "Block"}}};
  vShaderPipeline::Desc desc;
  ASSERT_EQ(ReflectConstantBuffers(desc, effect), kStatusOk);
  using testing::FieldsAre;
  using testing::Pair;
  // The layouts come in name order, not in file order. The second field is the offset in bytes:
  // `i` lies at 0, the double matrix is aligned to 32 and takes 16 * 8 = 128 bytes, so `v` starts
  // at 160. The third field counts components and the last array elements, with 0 for a member
  // that is no array.
  EXPECT_THAT(desc.constantBufferLayouts["Block"],
              testing::ElementsAre(Pair("d", FieldsAre(7, 32, 16, 0)), Pair("i", FieldsAre(23, 0, 1, 0)),
                                   Pair("v", FieldsAre(0, 160, 3, 2))));

  // Reflection fails on a buffer without a file, whereas generating declarations just skips it.
  effect.constantBuffers.Append({.name = "Missing"});
  EXPECT_EQ(ReflectConstantBuffers(desc, effect), kStatusFail);
}

TEST_F(GLSLGeneration, SamplerLayoutsFollowTheCapabilities) {
  // The location is used with bindless support only: the first two cases have locations and do not
  // write it. Bindless textures take precedence over bindless samplers, which prefer the location,
  // then the explicit binding, then neither.
  const struct {
    bool explicitBindings, bindlessSamplers, bindlessTextures, locations;
    const char* expected;
  } kCases[] = {
      {false, false, false, true, "uniform "},
      {true, false, false, true, "layout (binding=3)uniform "},
      {true, true, false, true, "layout (bindless_sampler, location=5)uniform "},
      {true, true, false, false, "layout (bindless_sampler, binding=3)uniform "},
      {false, true, false, false, "layout (bindless_sampler)uniform "},
      {true, true, true, true, "layout (location=5)uniform "},
  };
  for (const auto& test : kCases) {
    // All four features are set for every case, since each would otherwise keep its value from the
    // case before.
    SetFeature(Feature::ExplicitBindings, test.explicitBindings);
    SetFeature(Feature::BindlessSamplers, test.bindlessSamplers);
    SetFeature(Feature::BindlessTextures, test.bindlessTextures);
    SetFeature(Feature::UniformLocations, test.locations);
    EXPECT_EQ(vGLSLDesktopWriter().GetSamplerLayout({.binding = 3, .location = 5}), test.expected);
  }
}

TEST_F(GLSLGeneration, StreamsOfEachStage) {
  using enum vEffectStreamQualifier;
  // "id" has no data type and is written as `float`. "through" matters to the geometry stage and
  // does not appear between "id" and "global" in the vertex stage. "global", an output with
  // location 8, becomes an ordinary global variable there.
  m_streams = {{.invariant = Invariant, .centroid = Centroid, .dataType = Type::Float2, .name = "uv"},
               {.location = 2, .isOutput = true, .interpolation = Flat, .name = "id", .option = "Pick"},
               {.name = "through", .geometryPassThrough = true},
               {.location = 8, .isOutput = true, .name = "global"}};
  EXPECT_THAT(Generate(Stage::Vertex),
              HasSubstr("invariant centroid in vec2 uv;\n#if defined Pick\nflat out float id;\n#endif\nfloat global;\n"));
  // The fragment stage reads from the geometry stage when there is one, and that stage's outputs
  // end in `_g`. The define keeps the plain name usable in both cases.
  ExpectInOrder(Generate(Stage::Fragment),
                {"\n #ifdef UseGeometryStage\ninvariant centroid in vec2 uv_g;\n\n#define uv uv_g\n#else\n"
                 "invariant centroid in vec2 uv;\n#endif\n",
                 "layout(location=2) flat out float id;\n"});
  // A geometry input is an array over the triangle's three vertices, so an output needs the `_g`
  // name to stay apart from an input of the same name. `_CopyVaryings` copies the pass-through
  // streams of one vertex.
  ExpectInOrder(Generate(Stage::Geometry),
                {"in vec2 uv[3];\n", "flat out float id_g;\n#endif\n\n#define id id_g\n",
                 "in float through[3];\nout float through_g;\nvoid _CopyVaryings(int iIndex) { \n"
                 "through_g = through[iIndex];\n\n}\n"});
  // Control outputs are arrays over the patch's vertices, while the evaluation stage below reads
  // arrays and writes a single value.
  ExpectInOrder(Generate(Stage::TessControl), {"in vec2 uv[];\n", "out float id[];\n"});
  ExpectInOrder(Generate(Stage::TessEvaluation), {"in vec2 uv[];\n", "out float id;\n"});
  // The reduced level keeps `invariant` and `flat` but drops `centroid`.
  ExpectInOrder(Generate<vGLSLReducedWriter>(Stage::Vertex), {"invariant in vec2 uv;\n", "flat out float id;\n"});
  // The line break before `varying` shows that no `flat` precedes it.
  ExpectInOrder(Generate<vGLSLESWriter>(Stage::Vertex), {"attribute vec2 uv;\n", "\nvarying float id;\n"});
  ExpectInOrder(Generate<vGLSLESWriter>(Stage::Fragment),
                {"varying vec2 uv;\n", "//No support for MRT on GLSLES : output commented ----> out float id;\n"});
}

TEST_F(GLSLGeneration, AStorageBufferFollowsTheStructuresOfItsMembers) {
  // "Shape" comes before "Light" here but after it among the buffer's members, so the buffer has
  // to follow the later definition, not that of the last member. "LightList" must not be taken for
  // "Light".
  WriteShader("Client", "struct Shape { int a; };\nstruct Light { int b; };\nvoid Use();\nstruct LightList { int c; };");
  m_names = {"Client"};
  m_declared.storageBuffers = {{Entry("Lights", 0), {{"light", "Light"}, {"shape", "Shape"}}},
                               {Entry("Unused", 1), {{"other", "Undefined"}}}};
  const std::string text = Generate(Stage::Compute);
  EXPECT_THAT(text, HasSubstr("{ int b; };\n\nlayout (binding = 0) buffer Lights{"));
  // Its member's type is defined nowhere, so the whole buffer is left out instead of breaking the
  // shader.
  EXPECT_THAT(text, Not(HasSubstr("Unused")));
}

/// The level is read once in a process, so each case runs in a new one.
TEST(GLSLWriterChoiceDeathTest, FollowsTheBackEndsLevelAndEmulation) {
  // In this style the child process starts the test binary anew instead of continuing from a fork,
  // so it does not inherit a level that the parent has read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(vGLSLDeclarationWriter::Create(EGraphicsAPI::Vulkan), nullptr);

  // Runs in the child. The version has to be set before the first writer is created, because later
  // changes would not be read.
  const auto check = [](uint32_t versionCode, const std::type_info& plain, const std::type_info& emulated) {
    vBackendManager::Initialize();
    vRenderEngineConfigManager::GetInstance()->SetOpenGLVersion(versionCode);
    const auto choose = [](bool emulation) -> const std::type_info& {
      vRasterizerManager::s_UBOEmulation = emulation;
      const auto writer = vGLSLDeclarationWriter::Create(EGraphicsAPI::OpenGL);
      const vGLSLDeclarationWriter* chosen = writer.get();
      // `typeid` of the dereferenced pointer gives the writer's dynamic type. A null pointer would
      // make it throw, so "no writer" is expressed as `void`.
      return chosen ? typeid(*chosen) : typeid(void);
    };
    // The exit code carries the result to the parent: 0 if both choices match. `_Exit` skips
    // static destructors and exit handlers.
    std::_Exit(choose(false) == plain && choose(true) == emulated ? 0 : 1);
  };
  const testing::ExitedWithCode passes(0);
  // Version 0 gives the ES writer with or without emulation, as that writer emulates blocks
  // itself. Version 8, the last case, has no writer.
  EXPECT_EXIT(check(0, typeid(vGLSLESWriter), typeid(vGLSLESWriter)), passes, "");
  EXPECT_EXIT(check(1, typeid(vGLSLReducedWriter), typeid(vGLSLReducedNoUBOWriter)), passes, "");
  EXPECT_EXIT(check(2, typeid(vGLSLDesktopWriter), typeid(vGLSLDesktopNoUBOWriter)), passes, "");
  EXPECT_EXIT(check(8, typeid(void), typeid(void)), passes, "");
}

}  // namespace
