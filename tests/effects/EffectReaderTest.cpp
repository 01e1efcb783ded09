/*
 * Checks how vSAXQOVAHandler turns the elements of an EFFECT into a vEffectDesc, and how names
 * that refer to several techniques or states are combined. Read parses one document and copies the
 * handler's description into m_desc, whose arrays keep the order of the document, so tests address
 * records by index. Most documents are read with the shipped schema; Schema::None shows what the
 * reader refuses by itself. ResolveStateDesc is also tested directly, on groups built by hand.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <regex>
#include <set>

#include "effects/ReadXml.h"
#include "effects/ResolveStateDesc.h"
#include "effects/xml/ElementRule.h"
#include "effects/xml/vSAXQOVAHandler.h"
#include "support/LogCapture.h"

namespace {

using test::NamesOf;
using test::Schema;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using Stage = vShader::Stage;
using Raster = vRasterizerState::Desc;
using CullMode = vRasterizerState::CullMode;

class EffectReaderTest : public ::testing::Test {
 protected:
  // declarations holds the shared textures that an EXTERNAL_NAME may copy; null means there are
  // none. The description is taken even when reading failed, so m_desc is meaningful only after a
  // true result.
  bool Read(const std::string& content, Schema schema = Schema::Shipped, const vEffectDesc* declarations = nullptr) {
    const auto handler = ZUN::MakeRefPtr<vSAXQOVAHandler>(declarations);
    const bool isGood = test::ReadXml(*handler, "EFFECT", content, schema);
    m_desc = handler->GetDesc();
    return isGood;
  }

  static std::string InPass(const std::string& content) {
    return "<TECHNIQUE><PASS>" + content + "</PASS></TECHNIQUE>";
  }

  test::LogCapture m_log;
  vEffectDesc m_desc;
};

// The schemas and the reader's rule tables list the same elements separately. An element that is
// added to one but not to the other fails here.
TEST(EffectSchemaTest, HasTheSameElementsAsTheReadersTables) {
  std::set<std::string> inSchemas;
  // Matches declarations by name and not references to them. At most one is taken per line, so the
  // schemas have to keep each declaration on its own line.
  const std::regex declaration("<xs:element name=\"(\\w+)\"");
  for (const char* file : {"QOVA", "SceneEffect", "ResourceDeclarations", "Techniques", "Resources", "States"}) {
    std::ifstream stream(test::DataDir() / "schemas" / (file + std::string(".xsd")));
    std::smatch match;
    for (std::string line; std::getline(stream, line);) {
      if (std::regex_search(line, match, declaration)) inSchemas.insert(match[1]);
    }
  }
  inSchemas.insert({"PQOVA", "SHADER"});  // which these readers refuse

  // A multiset, so that a rule listed twice, within a table or across tables, shows up as an extra
  // entry. The schema names are a set, since several schemas may declare the same element. Both
  // are sorted, which lets them be compared in order.
  std::multiset<std::string> inTables;
  for (const auto table : {GetTechniqueRules(), GetResourceRules(), GetStateRules()}) {
    for (const ElementRule& rule : table) inTables.emplace(rule.name);
  }
  EXPECT_THAT(inTables, ::testing::ElementsAreArray(inSchemas));
}

// Reads a raster pass and a ray tracing pass that share one technique. Both end up in the same
// passes array, told apart by isRayTracing.
TEST_F(EffectReaderTest, ReadsPasses) {
  ASSERT_TRUE(Read(R"(<TECHNIQUE><NAME>T</NAME>
    <PASS><NAME>P</NAME><BLEND_STATE>B</BLEND_STATE><DEPTH_STENCIL_STATE>D</DEPTH_STENCIL_STATE>
      <RASTERIZER_STATE>R</RASTERIZER_STATE><LOGZ_ACTIVATION>1</LOGZ_ACTIVATION>
      <COMMONS>c1
        c2</COMMONS><FRAGMENT_STAGE>f</FRAGMENT_STAGE><TESS_EVALUATION_STAGE>e</TESS_EVALUATION_STAGE>
      <SHADER_OPTIONS><SHADER_OPTION><NAME>A</NAME><OPTION_VALUE>3</OPTION_VALUE></SHADER_OPTION>
        <SHADER_OPTION><NAME>B</NAME></SHADER_OPTION></SHADER_OPTIONS>
      <ATTRIBUTES><ATTRIBUTE>Tangent</ATTRIBUTE><ATTRIBUTE/><ATTRIBUTE>TextureCoordinates1</ATTRIBUTE></ATTRIBUTES>
      <SAMPLER_ASSIGNMENT_LIST>
        <SAMPLER_ASSIGNMENT><SAMPLER>t1</SAMPLER><STATES>first</STATES></SAMPLER_ASSIGNMENT>
        <SAMPLER_ASSIGNMENT><STATES>second</STATES></SAMPLER_ASSIGNMENT>
        <SAMPLER_ASSIGNMENT><SAMPLER>t2</SAMPLER></SAMPLER_ASSIGNMENT></SAMPLER_ASSIGNMENT_LIST></PASS>
    <RAYTRACING_PASS><NAME>Q</NAME><MISS_STAGE>m</MISS_STAGE>
      <HIT_GROUP><ANY_HIT_STAGE>a</ANY_HIT_STAGE></HIT_GROUP></RAYTRACING_PASS></TECHNIQUE>)"));

  ASSERT_THAT(NamesOf(m_desc.techniques[0].passes), ElementsAre("P", "Q"));
  const vEffectPass& raster = m_desc.techniques[0].passes[0];
  EXPECT_THAT((std::array{raster.blendState, raster.depthStencilState, raster.rasterizerState}),
              ElementsAre("B", "D", "R"));
  EXPECT_TRUE(raster.logzActivation && !raster.isRayTracing);
  // Shader names are split at any white space, including the line break in the document.
  EXPECT_THAT(raster.commonShaders, ElementsAre("c1", "c2"));
  // One entry per stage: the fragment stage is index 1 and tessellation evaluation is index 4.
  EXPECT_THAT(raster.stageUsed, ElementsAre(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
  // An option without OPTION_VALUE gets 0.
  EXPECT_THAT(test::DefinesOf(raster), ElementsAre("A=3", "B=0"));
  // The empty ATTRIBUTE between the two names sets no bit.
  EXPECT_EQ(raster.attributeMask, 1u << 11 | 1u << 4);
  // Sampler and states carry over from one assignment to the next. The second assignment names no
  // sampler, so it replaces the states of t1. The third names no states, so t2 gets "second" too.
  EXPECT_THAT(raster.textureSamplers, ElementsAre(Pair("t1", "second"), Pair("t2", "second")));
  // A SAMPLER inside an assignment refers to a texture and must not declare one.
  EXPECT_TRUE(m_desc.textures.IsEmpty());

  const vEffectPass& traced = m_desc.techniques[0].passes[1];
  EXPECT_TRUE(traced.isRayTracing);
  EXPECT_THAT(traced.stageShaders[9], ElementsAre("m"));
  // The shader of a HIT_GROUP is stored in the pass itself, under its stage.
  EXPECT_THAT(traced.stageShaders[7], ElementsAre("a"));
}

// A STREAM names a link such as Vertex_Fragment, and its varyings become outputs of the first
// stage and inputs of the second. STAGES may stand before or after the varyings, and both orders
// occur here. A stream without STAGES enters no stage, so "unlinked" must not appear.
TEST_F(EffectReaderTest, EntersAStreamAtBothEndsOfItsLink) {
  ASSERT_TRUE(Read(InPass(R"(<STREAMS>
    <STREAM><VARYING><NAME>a</NAME><TYPE>float3</TYPE><OPTION>Lit</OPTION>
        <QUALIFIERS><QUALIFIER>flat</QUALIFIER><QUALIFIER>centroid</QUALIFIER></QUALIFIERS></VARYING>
      <VARYING><NAME>b</NAME></VARYING><STAGES>Vertex_Fragment</STAGES></STREAM>
    <STREAM><VARYING><NAME>unlinked</NAME></VARYING></STREAM>
    <STREAM><STAGES>TessControl_TessEval</STAGES><VARYING><NAME>patch</NAME></VARYING></STREAM>
    <STREAM><STAGES>Fragment_Render</STAGES><VARYING><NAME>color</NAME><LOCATION>2</LOCATION></VARYING></STREAM></STREAMS>)")));

  const auto& streams = m_desc.techniques[0].passes[0].streams;
  // Writes a stage's streams as text, so that one comparison covers direction, name and order.
  const auto describe = [&](Stage stage) {
    std::string text;
    for (const vEffectStreamDesc& value : streams[vShader::Index(stage)]) {
      text += (value.geometryPassThrough ? " through:"
               : value.isOutput          ? " out:"
                                         : " in:") +
              std::string(value.name.View());
    }
    return text;
  };
  EXPECT_EQ(describe(Stage::Vertex), " out:a out:b");
  // A link from vertex to fragment also gives the geometry stage pass-through entries, for use
  // when such a stage stands in between.
  EXPECT_EQ(describe(Stage::Geometry), " through:a through:b");
  EXPECT_EQ(describe(Stage::TessControl), " out:patch");
  EXPECT_EQ(describe(Stage::TessEvaluation), " in:patch");
  // The fragment stage collects from two streams: the inputs of one link and the output of
  // Fragment_Render, which has a stage on one side only.
  ASSERT_EQ(describe(Stage::Fragment), " in:a in:b out:color");

  using enum vEffectStreamQualifier;
  const auto& fragment = streams[vShader::Index(Stage::Fragment)];
  const vEffectStreamDesc& a = fragment[0];
  // Each kind of qualifier has its own slot, so flat and centroid hold at the same time, and the
  // unused slots stay None.
  EXPECT_THAT((std::array{a.interpolation, a.centroid, a.invariant, a.passthrough}),
              ElementsAre(Flat, Centroid, None, None));
  EXPECT_EQ(a.dataType, vEffectParameter::Type::Float3);
  EXPECT_EQ(a.option, "Lit");
  EXPECT_EQ(a.location, vEffectStreamDesc::kNoLocation);
  EXPECT_EQ(fragment[2].location, 2u);
}

// Reads one or more of each resource. A name may come as the element's own text or from a NAME
// child, and related elements share an array in which a flag tells them apart.
TEST_F(EffectReaderTest, ReadsResources) {
  ASSERT_TRUE(Read(R"(
    <CONSTANT_BUFFER><NAME>L</NAME><STAGES>VertexStage Nonsense FragmentStage</STAGES><NEEDS_OPTION>A B</NEEDS_OPTION></CONSTANT_BUFFER>
    <UNIFORM><NAME>u</NAME><TYPE>mat4x4d</TYPE></UNIFORM>
    <SAMPLER><DECLARE_NAME>t</DECLARE_NAME><STAGES>VertexStage CallableStage</STAGES><IS_VARIABLE_SIZE>true</IS_VARIABLE_SIZE>
      <DEPTH_STENCIL_TEXTURE>StencilComponent</DEPTH_STENCIL_TEXTURE>
      <SAMPLER_DECLARATION><SAMPLER_TYPE>utexture2DMS</SAMPLER_TYPE><SAMPLER_OPTION_GRAMMAR>A !B</SAMPLER_OPTION_GRAMMAR>
        <SAMPLER_OPTION_GRAMMAR>C</SAMPLER_OPTION_GRAMMAR></SAMPLER_DECLARATION></SAMPLER>
    <BUFFER>plain</BUFFER>
    <ACCELERATION_STRUCTURE><NAME>scene</NAME><OPTION_GRAMMAR>Traced</OPTION_GRAMMAR></ACCELERATION_STRUCTURE>
    <TEXTURE_BUFFER><NAME>texels</NAME><OPTION_GRAMMAR>N>2</OPTION_GRAMMAR></TEXTURE_BUFFER>
    <UNORDERED_BUFFER>raw<QUALIFIER>coherent</QUALIFIER></UNORDERED_BUFFER>
    <STRUCTURED_BUFFER><NAME>S</NAME><INSTANCE_NAME>s</INSTANCE_NAME><ALIGNMENT_RULES>std430</ALIGNMENT_RULES>
      <QUALIFIER>readonly</QUALIFIER><QUALIFIER>restrict</QUALIFIER><IS_BUFFER_REFERENCE>true</IS_BUFFER_REFERENCE>
      <MEMBER><NAME>items[]</NAME><TYPE>Item</TYPE></MEMBER></STRUCTURED_BUFFER>
    <IMAGE>own<STAGES>ComputeStage</STAGES></IMAGE><IMAGE><NAME>child</NAME></IMAGE>
    <STORAGE_IMAGE><NAME>out</NAME><DECLARATION><TYPE>iimage2DMSArray</TYPE><FORMAT>r8ui</FORMAT>
      <QUALIFIER>writeonly</QUALIFIER><OPTION_GRAMMAR>X</OPTION_GRAMMAR></DECLARATION></STORAGE_IMAGE>)"));

  EXPECT_THAT(m_desc.constantBufferNames, ElementsAre("L"));
  // FragmentStage comes after the unknown word and is therefore lost; only bit 0 for the vertex
  // stage is set.
  EXPECT_EQ(m_desc.constantBuffers[0].stageMask, 1u) << "an unknown stage ends the list";
  EXPECT_THAT(m_desc.constantBuffers[0].neededOptions, ElementsAre("A", "B"));
  EXPECT_EQ(m_desc.uniforms[0].desc.type, vEffectParameter::Type::Double4x4);

  const vEffectTextureDesc& texture = m_desc.textures[0];
  // The type stands in a SAMPLER_DECLARATION, so the texture itself has none.
  EXPECT_EQ(texture.samplerType, vEffectSamplerType::None);
  EXPECT_EQ(texture.stageMask, 1u | 1u << 11);
  EXPECT_TRUE(texture.isVariableSize);
  EXPECT_EQ(texture.depthStencilComponent, vEffectTextureDesc::Component::Stencil);
  EXPECT_EQ(texture.declarations[0].samplerType, vEffectSamplerType::UTexture2DMS);
  // Every grammar element adds a list of its own, and the words in it are split at spaces. The
  // text of a condition such as "!B" is kept as written.
  EXPECT_THAT(texture.declarations[0].conditions, ElementsAre(ElementsAre("A", "!B"), ElementsAre("C")));

  ASSERT_THAT(NamesOf(m_desc.buffers), ElementsAre("plain", "texels"));
  // BUFFER and TEXTURE_BUFFER fill the same array, and isBuffer tells which element it was. The
  // unordered buffers and images below work in the same way.
  EXPECT_TRUE(m_desc.buffers[0].isBuffer && !m_desc.buffers[1].isBuffer);
  EXPECT_TRUE(m_desc.buffers[0].conditions.IsEmpty());
  EXPECT_THAT(m_desc.buffers[1].conditions, ElementsAre(ElementsAre("N>2")));
  EXPECT_THAT(m_desc.accelerationStructures[0].conditions, ElementsAre(ElementsAre("Traced")));

  ASSERT_THAT(NamesOf(m_desc.unorderedBuffers), ElementsAre("raw", "S"));
  const vEffectUnorderedBufferDesc& structured = m_desc.unorderedBuffers[1];
  EXPECT_TRUE(m_desc.unorderedBuffers[0].isUnorderedBuffer && !structured.isUnorderedBuffer &&
              structured.isBufferReference);
  // The qualifiers are combined into one mask: readonly and restrict take bits 2 and 3, and the
  // writeonly of the image below takes bit 4.
  EXPECT_EQ(structured.memoryQualifiers, 0b01100);
  EXPECT_EQ(structured.alignmentRules, vEffectLayoutQualifier::Std430);
  EXPECT_EQ(structured.instanceName, "s");
  // Name and type are stored as plain text, so the brackets of an unsized array stay part of the
  // name.
  EXPECT_EQ(structured.members[0].first, "items[]");
  EXPECT_EQ(structured.members[0].second, "Item");

  ASSERT_THAT(NamesOf(m_desc.images), ElementsAre("own", "child", "out"));
  EXPECT_TRUE(m_desc.images[0].isImage && !m_desc.images[2].isImage);
  EXPECT_EQ(m_desc.images[0].stageMask, 1u << 5);
  const vEffectImageDeclaration& image = m_desc.images[2].declarations[0];
  EXPECT_EQ(image.imageType, vEffectImageType::IImage2DMSArray);
  EXPECT_EQ(image.format, vEffectImageFormat::R8UI);
  EXPECT_EQ(image.memoryQualifiers, 0b10000);
  EXPECT_THAT(image.conditions, ElementsAre(ElementsAre("X")));
}

// EXTERNAL_NAME replaces the whole record with the shared texture at the moment it is read, so the
// order of the elements matters.
TEST_F(EffectReaderTest, AnExternalNameCopiesASharedTexture) {
  vEffectDesc shared;
  shared.textures.Append({.name = "Shared", .samplerType = vEffectSamplerType::SamplerCube});
  ASSERT_TRUE(Read(R"(<SAMPLER><NAME>before</NAME><EXTERNAL_NAME>Shared</EXTERNAL_NAME></SAMPLER>
                      <SAMPLER><EXTERNAL_NAME>Shared</EXTERNAL_NAME><NAME>after</NAME></SAMPLER>
                      <SAMPLER><NAME>own</NAME><EXTERNAL_NAME>Absent</EXTERNAL_NAME></SAMPLER>)",
                   Schema::Shipped, &shared));
  // In the first sampler the copy overwrites "before". In the second, NAME comes after the copy
  // and renames it, while the cube type stays. The third finds no shared texture, keeps what it
  // has and logs nothing.
  EXPECT_THAT(NamesOf(m_desc.textures), ElementsAre("Shared", "after", "own"));
  EXPECT_EQ(m_desc.textures[1].samplerType, vEffectSamplerType::SamplerCube);
  EXPECT_THAT(m_log.Messages(), IsEmpty());
}

// Gives each element a group of its own, so that a value written to the wrong field, or a wrong
// mask bit, shows up when the whole description is compared.
TEST_F(EffectReaderTest, EachRasterizerElementSetsItsOwnFieldAndMaskBit) {
  struct Case {
    std::string element, text;
    uint32_t bit;
    void (*change)(Raster&);
  };
  // The CULL_MODE text "back" is in the wrong case: it gives None but still counts as defined.
  // LINE_WIDTH has no mask bit, so its protected attribute leaves no trace. 61680 is 0xF0F0 in
  // decimal. The bit 0x1000 belongs to none of the elements listed.
  const Case cases[] = {
      {"FILL_MODE", "Wireframe", 0x1, [](Raster& d) { d.fillMode = vRasterizerState::FillMode::Wireframe; }},
      {"CULL_MODE", "Front", 0x2, [](Raster& d) { d.cullMode = CullMode::Front; }},
      {"CULL_MODE", "back", 0x2, [](Raster& d) { d.cullMode = CullMode::None; }},
      {"IS_FRONT_CCW", "false", 0x4, [](Raster& d) { d.frontCCW = false; }},
      {"DEPTH_BIAS", "-2", 0x8, [](Raster& d) { d.depthBias = -2; }},
      {"DEPTH_BIAS_CLAMP", "0.5", 0x10, [](Raster& d) { d.depthBiasClamp = 0.5f; }},
      {"DEPTH_SLOPE_FACTOR", "1.5", 0x20, [](Raster& d) { d.depthSlopeFactor = 1.5f; }},
      {"DEPTH_CLIP_ENABLE", "1", 0x40, [](Raster& d) { d.depthClip = true; }},
      {"SCISSOR_ENABLE", "1", 0x80, [](Raster& d) { d.scissor = true; }},
      {"MULTI_SAMPLE_ENABLE", "1", 0x100, [](Raster& d) { d.multisample = true; }},
      {"SAMPLE_SHADING_ENABLE", "1", 0x200, [](Raster& d) { d.sampleShading = true; }},
      {"ANTI_ALIASED_POLYGON_ENABLE", "1", 0x400, [](Raster& d) { d.polygonSmooth = true; }},
      {"ANTI_ALIASED_LINE_ENABLE", "1", 0x800, [](Raster& d) { d.lineSmooth = true; }},
      {"LINE_STIPPLE_ENABLE", "1", 0x2000, [](Raster& d) { d.lineStipple = true; }},
      {"LINE_STIPPLE_FACTOR", "3", 0x4000, [](Raster& d) { d.lineStippleFactor = 3; }},
      {"LINE_STIPPLE_PATTERN", "61680", 0x8000, [](Raster& d) { d.lineStipplePattern = 0xF0F0; }},
      {"REPRESENTATIVE_FRAGMENT_TEST_ENABLE", "1", 0x10000, [](Raster& d) { d.representativeFragmentTest = true; }},
      {"CONSERVATIVE_RASTERIZATION_ENABLE", "1", 0x20000, [](Raster& d) { d.conservative = true; }},
      {"VRS_ENABLE", "1", 0x40000, [](Raster& d) { d.variableRateShading = true; }},
      {"VRS_SHADING_RATE", "e4x4", 0x80000, [](Raster& d) { d.shadingRate = vRasterizerState::ShadingRate::e4x4; }},
      {"LINE_WIDTH", "2.5", 0, [](Raster& d) { d.lineWidth = 2.5f; }}};
  std::string groups;
  for (const Case& c : cases) {
    groups +=
        "<RAST_STATE_GROUP><" + c.element + " protected='1'>" + c.text + "</" + c.element + "></RAST_STATE_GROUP>";
  }
  ASSERT_TRUE(Read(groups));
  // Group i comes from case i, because the groups were written in the order of the table.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Raster expected = Raster::Default();
    cases[i].change(expected);
    // A protected element sets the same bit in both masks: it is defined here, and a later group
    // must not replace it.
    expected.definedMask = expected.protectedMask = cases[i].bit;
    EXPECT_EQ(m_desc.rasterizerStates[i].desc, expected) << cases[i].element;
  }
}

// Reads the three other kinds of state at once. Expected values start from the defaults, so a
// field that no element mentions must be left as it was.
TEST_F(EffectReaderTest, ReadsDepthStencilBlendAndSamplerStates) {
  ASSERT_TRUE(Read(R"(
    <DST_STATE_GROUP><DEPTH_WRITE protected="1">false</DEPTH_WRITE><DEPTH_FUNC protected="2">LessEqual</DEPTH_FUNC>
      <STENCIL_REF>7</STENCIL_REF>
      <BACK_FACE><STENCIL_FUNC>Equal</STENCIL_FUNC><DEPTH_FAIL_OP protected="1">Invert</DEPTH_FAIL_OP></BACK_FACE></DST_STATE_GROUP>
    <BLEND_STATE_GROUP><SEPARATE_BLEND>true</SEPARATE_BLEND>
      <TARGET protected="1"><BLEND_ENABLE>true</BLEND_ENABLE><ID>2</ID><ALPHA_DST_BLEND>OneMinusSrc1Alpha</ALPHA_DST_BLEND>
        <COLOR_BLEND_OP>Max</COLOR_BLEND_OP><LOGIC_OP>OrInverted</LOGIC_OP><COLOR_W_MASK>Blue</COLOR_W_MASK></TARGET>
      <TARGET><ID>0</ID><COLOR_W_MASK>Alpha</COLOR_W_MASK></TARGET></BLEND_STATE_GROUP>
    <SAMPLER_STATE><BORDER_COLOR>1 0.5</BORDER_COLOR><WRAP_V>MirrorOnce</WRAP_V><MIP_FILTER>None</MIP_FILTER>
      <MAX_LOD>4</MAX_LOD><MAX_ANISOTROPY>8</MAX_ANISOTROPY><CMP_MODE>CompareRefToTexture</CMP_MODE></SAMPLER_STATE>)"));

  auto depth = vDepthStencilState::Desc::Default();
  depth.depthWrite = false;
  depth.depthFunc = vCompareFunc::LessEqual;
  depth.stencilRef = 7;
  // Only protected="1" protects. DEPTH_FUNC carries a "2", so it is defined but does not appear
  // here.
  depth.protectedMask = 0x2;
  depth.definedMask = 0x2 | 0x4 | 0x40 | 0x80;
  // The face has masks of its own. Protecting its DEPTH_FAIL_OP sets the bit here and not in the
  // mask of the group.
  depth.backFace = {.depthFailOp = vDepthStencilState::StencilOp::Invert,
                    .func = vCompareFunc::Equal,
                    .writeMask = 255,
                    .protectedMask = 0x2,
                    .definedMask = 0xA};
  EXPECT_EQ(m_desc.depthStencilStates[0].desc, depth);

  auto blend = vBlendState::Desc::Default();
  blend.separateBlend = true;
  // The highest ID is 2, so three targets are in use, although target 1 is never mentioned.
  blend.renderTargetCount = 3;
  blend.protectedMask = 0x4 | 0x20;
  // A target's bit is 0x8 shifted left by its ID: 0x8 for target 0 and 0x20 for target 2. Only the
  // latter is protected.
  blend.definedMask = 0x2 | 0x4 | 0x8 | 0x20;
  // Alpha is not accepted as a write mask. The field counts as defined but keeps its default
  // value, and the message checked below is logged, yet the document is still read successfully.
  blend.renderTargets[0].definedMask = 0x1;
  // BLEND_ENABLE stands ahead of ID in the document, so what was read before the ID must still end
  // up in target 2.
  vBlendState::RenderTarget& target = blend.renderTargets[2];
  target.blendEnable = true;
  target.alphaDstFactor = vBlendState::Factor::OneMinusSrc1Alpha;
  target.colorOp = vBlendState::Op::Max;
  target.logicOp = vBlendState::LogicOp::OrInverted;
  target.colorWriteMask = vBlendState::WriteBlue;
  // The attribute stands on TARGET itself and protects all ten fields, including those that no
  // element defines.
  target.protectedMask = 0x3FF;
  target.definedMask = 0x1 | 0x2 | 0x20 | 0x80 | 0x200;
  EXPECT_EQ(m_desc.blendStates[0].desc, blend);
  EXPECT_EQ(m_log.Text(), "Error line 8 : Alpha is not a possible value for ColorWriteMask type \n");

  // Components missing from BORDER_COLOR are 0. Fields not listed here must equal those of a
  // default vSampler::Desc.
  EXPECT_EQ(m_desc.samplers[0].desc, (vSampler::Desc{.borderColor = {1, 0.5f, 0, 0},
                                                     .wrapV = vSampler::Wrap::MirrorOnce,
                                                     .mipFilter = vSampler::Filter::None,
                                                     .maxLod = 4,
                                                     .maxAnisotropy = 8,
                                                     .compareMode = vSampler::CompareMode::CompareRefToTexture}));
}

// A technique without passes is built from the techniques whose names its own name joins with
// dots. Passes of the same name are merged, and their states are combined under a joined name.
TEST_F(EffectReaderTest, ATechniqueWithoutPassesCombinesTheTechniquesThatItNames) {
  ASSERT_TRUE(Read(R"(
    <RAST_STATE_GROUP><NAME>Base</NAME><CULL_MODE>Front</CULL_MODE><DEPTH_BIAS protected="1">1</DEPTH_BIAS>
      <SCISSOR_ENABLE>true</SCISSOR_ENABLE></RAST_STATE_GROUP>
    <RAST_STATE_GROUP><NAME>NoCull</NAME><CULL_MODE>None</CULL_MODE><DEPTH_BIAS>5</DEPTH_BIAS></RAST_STATE_GROUP>
    <TECHNIQUE><NAME>A.X</NAME></TECHNIQUE>
    <TECHNIQUE><NAME>A</NAME><PASS><NAME>P1</NAME><RASTERIZER_STATE>Base</RASTERIZER_STATE></PASS><PASS><NAME>P2</NAME></PASS></TECHNIQUE>
    <TECHNIQUE><NAME>B</NAME><PASS><NAME>P3</NAME></PASS>
      <PASS><NAME>P1</NAME><RASTERIZER_STATE>NoCull</RASTERIZER_STATE><BLEND_STATE>Add</BLEND_STATE></PASS></TECHNIQUE>
    <TECHNIQUE><NAME>A.B</NAME></TECHNIQUE>
    <TECHNIQUE/>)"));

  // "A.X" stands ahead of A in the document, so it can only be completed once A has been read. X
  // never appears, and the passes of A are used alone.
  EXPECT_THAT(NamesOf(m_desc.techniques[0].passes), ElementsAre("P1", "P2"));
  // Logged while A was still unread. The later success does not take the message back.
  EXPECT_EQ(m_log.Count("\"A\": unknown reference name for a technique. No overriding will occur."), 1u);
  EXPECT_EQ(m_log.Count("\"X\": unknown reference name"), 1u) << "told once, though tried again until it has passes";
  EXPECT_EQ(m_log.Count("Empty reference name for a technique is not valid. Declaration ignored."), 1u);

  const vArray<vEffectPass>& combined = m_desc.techniques[3].passes;
  // Passes are matched by name and not by position: P1 is second in B but merges with the first of
  // A. P3 exists only in B and goes to the end.
  ASSERT_THAT(NamesOf(combined), ElementsAre("P1", "P2", "P3"));
  EXPECT_EQ(combined[0].rasterizerState, "Base.NoCull");
  EXPECT_EQ(combined[0].blendState, "Add");
  // Combining adds to the array, and a state with the empty name is added as well. The combined
  // one is therefore at index 3.
  ASSERT_THAT(NamesOf(m_desc.rasterizerStates), ElementsAre("Base", "NoCull", "", "Base.NoCull"));
  EXPECT_EQ(m_desc.rasterizerStates[2].desc, Raster{});
  const Raster& state = m_desc.rasterizerStates[3].desc;
  // NoCull comes later and replaces the cull mode, but its depth bias of 5 yields to the protected
  // 1 of Base. The scissor setting, which NoCull does not define, is kept from Base.
  EXPECT_EQ(state.cullMode, CullMode::None);
  EXPECT_EQ(state.depthBias, 1) << "protected";
  EXPECT_TRUE(state.scissor);
}

TEST(ResolveStateDescTest, SplitsANameAtItsLongestKnownPrefix) {
  // Each group defines one field, so the result shows which groups went into it.
  vArray<vEffectRasterizerStateDesc> groups;
  // "Q.R" is one group whose name contains a dot, with a bit that differs from those of Q and R.
  // The mask thus shows how a name was split.
  const std::pair<const char*, uint32_t> fields[] = {{"P", 0x1}, {"Q", 0x2}, {"R", 0x4}, {"Q.R", 0x8}};
  for (const auto& [name, field] : fields)
    groups.Emplace(vEffectRasterizerStateDesc{name, Raster::Default()})->desc.definedMask = field;

  // For "P.Q.R" the longest known start is P, and the remaining "Q.R" is a group itself: 0x1 | 0x8
  // = 0x9, not the 0x7 of three single groups. Case is ignored, and a name that matches one group
  // returns that group's spelling. Unknown parts are skipped, as X in "P.X.R". Names are split at
  // dots only, so "PQ" finds nothing.
  const std::tuple<const char*, const char*, uint32_t> cases[] = {
      {"p", "P", 0x1},         {"p.q", "p.q", 0x3}, {"P.Q.R", "P.Q.R", 0x9}, {"Q.R.P", "Q.R.P", 0x9},
      {"R.Q.P", "R.Q.P", 0x7}, {"X.Q", "X.Q", 0x2}, {"P.X.R", "P.X.R", 0x5}, {"P.", "P.", 0x1},
      {"PQ", "PQ", 0},         {"", "", 0}};
  for (const auto& [name, resultName, definedMask] : cases) {
    const vEffectRasterizerStateDesc result = ResolveStateDesc(name, groups);
    EXPECT_EQ(result.name, resultName);
    EXPECT_EQ(result.desc.definedMask, definedMask) << name;
  }
}

// Runs with and without the schema, because the reader must protect its own records and cannot
// count on a schema having been checked first.
TEST_F(EffectReaderTest, MisplacedElementsAndBadValuesFailWithOrWithoutTheSchema) {
  // Covers unknown elements, elements outside their parent, a target ID of 8 and stage names that
  // form no link. Some reuse a name that is valid elsewhere, so the reader has to look at the
  // parent as well as the name.
  const std::string contents[] = {
      "<TECHNIK/>", "<SHADER/>", "<EFFECT/>", "<PQOVA/>", "<PASS/>", "<VERTEX_STAGE>a</VERTEX_STAGE>", "<MEMBER/>",
      "<CULL_MODE>Back</CULL_MODE>", "<WRAP_U>Repeat</WRAP_U>", "<QUALIFIER>flat</QUALIFIER>",
      "<DST_STATE_GROUP><FRONT_FACE/></DST_STATE_GROUP><DST_STATE_GROUP><STENCIL_FUNC>Less</STENCIL_FUNC></"
      "DST_STATE_GROUP>",
      "<BLEND_STATE_GROUP><TARGET/></BLEND_STATE_GROUP>",
      "<BLEND_STATE_GROUP><TARGET><ID>8</ID></TARGET></BLEND_STATE_GROUP>",
      InPass("<STREAM><STAGES>Render</STAGES></STREAM>"),
      InPass("<STREAM><STAGES>VertexStage FragmentStage</STAGES></STREAM>"),
      // Each of these would move or free a record that is open.
      "<DST_STATE_GROUP><FRONT_FACE><DST_STATE_GROUP/></FRONT_FACE></DST_STATE_GROUP>",
      "<RAST_STATE_GROUP><TECHNIQUE/></RAST_STATE_GROUP>",
      "<SAMPLER><SAMPLER_DECLARATION><EXTERNAL_NAME>a</EXTERNAL_NAME></SAMPLER_DECLARATION></SAMPLER>",
      "<IMAGE>a</IMAGE><DECLARATION><IMAGE>b</IMAGE></DECLARATION>", "<IMAGE><IMAGE/></IMAGE>",
      "<TEXTURE_BUFFER><BUFFER>a</BUFFER></TEXTURE_BUFFER>", InPass("<TECHNIQUE/>"), InPass("<PASS/>"),
      InPass("<STREAM><VARYING><STREAM/></VARYING></STREAM>")};
  for (const Schema schema : {Schema::None, Schema::Shipped}) {
    for (const std::string& content : contents) {
      m_log.Clear();
      EXPECT_FALSE(Read("\n" + content, schema)) << content;
      EXPECT_TRUE(m_log.Contains("file.xml:2: error")) << content;
    }
  }
  // Only the schema objects to these.
  for (const char* content : {"<DST_STATE_GROUP><STENCIL_REF>256</STENCIL_REF></DST_STATE_GROUP>",
                              "<RAST_STATE_GROUP><VRS_ENABLE>yes</VRS_ENABLE></RAST_STATE_GROUP>",
                              "<SAMPLER><NAME>t; void main() {}</NAME></SAMPLER>", "<FORMAT>r8</FORMAT>"}) {
    // These are a number too large for its field, a word that is no boolean, a name that is no
    // identifier, and a FORMAT outside any declaration. The reader accepts them, so the schema is
    // what keeps them out.
    EXPECT_FALSE(Read(content)) << content;
    EXPECT_TRUE(Read(content, Schema::None)) << content;
  }
}

}  // namespace
