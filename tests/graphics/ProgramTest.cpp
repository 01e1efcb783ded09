/*
 * Checks how GLSL text becomes programs and what these draw or report. The first test works on
 * strings alone; the others use the fixture to compile and link, then compare pixels, log text or
 * the answers of the rasterizer manager. Inputs are chosen so that a mixed-up name, location or
 * offset changes the result. Colour channels have 8 bits, so a shader value of 0.2 reads back as
 * 51 and 0.4 as 102.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/ProgramFixture.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vSLToSPIRVManager.h"

namespace test {
namespace {

using namespace vGraphicsCore;
using testing::HasSubstr;
using ProgramTest = ProgramFixture;

// The positions of kFullScreen as a bare expression, for vertex shaders that have a `main` of
// their own. The corners (-1, -1), (3, -1) and (-1, 3) enclose the whole clip square, as the long
// edge runs through (1, 1).
constexpr const char* kCorner = "vec4(gl_VertexID == 1 ? 3 : -1, gl_VertexID == 2 ? 3 : -1, 0, 1)";

TEST(ShaderConcatenation, JoinsSectionsOnLinesOfTheirOwnAndLocatesLines) {
  const auto base = vShaderConcatenation::Create();
  base->Append("defines", "#define A");
  const auto stage = vShaderConcatenation::Create(base);
  stage->Append("types", "struct S {\n};");
  stage->Append("body", "one\ntwo");
  stage->Insert(stage->Find(";", stage->Find("struct S")) + 1, "\n\nbuffer B;");

  // The only `#define` starts at position 0, so a search from position 1 must miss it.
  EXPECT_EQ(stage->Find("#define", 1), vShaderConcatenation::kNotFound);
  EXPECT_EQ(stage->MoveSource(), "#define A\nstruct S {\n};\n\nbuffer B;\none\ntwo\n");
  EXPECT_EQ(stage->DescribeLine(7), "body:2");
  // What was added to the stage must not show up in the base it was created from.
  EXPECT_EQ(base->GetSource(), "#define A\n");
}

TEST_F(ProgramTest, ACompileErrorNamesItsSectionAndGivesNoShader) {
  const auto sections = vShaderConcatenation::Create();
  sections->Append("Common", "float f;\nfloat g;");
  sections->Append("Broken", "void main() {\n  undeclared = 1;\n}");
  // Starts as a non-null handle, so the check below shows that a failed compile resets it.
  handletd<vShader> shader(1);
  CreateShader(nullptr, {.stage = Stage::Fragment, .source = sections->MoveSource(), .concatenation = sections}, false,
               &shader);
  EXPECT_FALSE(shader);
  ASSERT_EQ(m_log.Messages().size(), 1u);
  EXPECT_THAT(m_log.Text(), HasSubstr("Broken:2: 'undeclared'"));
}

TEST_F(ProgramTest, OnlyTheFirstMacroOfANameCounts) {
  vShaderPipeline::Desc desc;
  // The fragment shader goes straight into its slot because a Source has no macros. Link then adds
  // the vertex stage and frees both. If the second GREEN counted, the pixel would be black.
  CreateShader(nullptr,
               {.stage = Stage::Fragment,
                .source = "out vec4 color; void main() { color = vec4(0, GREEN, 0, 1); }",
                .macros = {{"GREEN", "1"}, {"GREEN", "0"}}},
               false, &desc.shaders[vShader::Index(Stage::Fragment)]);
  EXPECT_EQ(Shade({Link({{Stage::Vertex, kFullScreen}}, desc)}), kGreen);
}

TEST_F(ProgramTest, BadModulesAndProgramsAreRefusedWithoutReachingTheDriver) {
  vArray<uint32_t> miss;
  vSLToSPIRVManager::CreateInstance();
  ASSERT_EQ(vSLToSPIRVManager::GetInstance()->Translate({}, "void main() {}", {}, Stage::Miss, miss), kStatusOk);
  // The first module is not SPIR-V at all. The second is a good module, but for the miss stage,
  // and is passed off as ray generation.
  for (const vArray<uint32_t>& spirv : {vArray<uint32_t>{1, 2, 3}, miss}) {
    handletd<vShader> shader;
    CreateShader(nullptr, {.stage = Stage::RayGeneration, .spirv = spirv}, false, &shader);
    EXPECT_FALSE(shader);
  }

  // The shaders in these three cases have to compile, as Link checks that itself; it is the
  // program that must be refused. The cases are a missing vertex stage, a varying that is vec2 on
  // one side and vec4 on the other, and a uniform block at binding 16.
  EXPECT_FALSE(Link({{Stage::Fragment, "void main() {}"}}));
  EXPECT_FALSE(Link({{Stage::Vertex, "out vec2 v; void main() { v = vec2(0); }"},
                     {Stage::Fragment, "in vec4 v; out vec4 color; void main() { color = v; }"}}));
  EXPECT_FALSE(Fill("layout(binding = 16) uniform B { vec4 c; }; void main() { color = c; }"));

  const Program deleted = Fill("void main() { color = vec4(1); }");
  DeleteShaderPipeline(nullptr, deleted);
  Commit(0, true);
  // The deleted program would have painted the target white, so a transparent pixel shows that the
  // stale handle drew nothing. The compute program in the next line must leave the target
  // untouched too.
  EXPECT_EQ(Shade({deleted}), kTransparent);
  EXPECT_EQ(Shade({Link({{Stage::Compute, "void main() {}"}})}), kTransparent);
}

TEST_F(ProgramTest, VaryingsMeetByNameWhateverTheirOrderLocationAndQualifiers) {
  // The sides differ on purpose: other order, other qualifiers, a location on one side only, and a
  // block whose instance is `block` here and `given` there. Only the names `red`, `blue` and
  // `Block` tie them together. `unread` has no reader and `unwritten` no writer.
  const Program program = Link({{Stage::Vertex, std::string(R"(
      out vec2 unread; invariant out float red; flat passthrough out int blue; out Block { mat2 m; } block;
      void main() { unread = vec2(1); red = 1.0; blue = 51; block.m = mat2(0.4); gl_Position = )") +
                                                    kCorner + "; }"},
                                {Stage::Fragment, R"(
      in Block { mat2 m; } given; flat in int blue; in vec3 unwritten; layout(location = 0) invariant in float red;
      out vec4 color;
      void main() {
        // What no stage writes is zero, however it is interpolated.
        float zero = interpolateAtCentroid(unwritten).x + interpolateAtOffset(unwritten, vec2(0.25)).z;
        color = vec4(red, given.m[1][1] + unwritten.y + zero, blue / 255.0, 1);
      })"}});
  // Red is 1.0, green is 0.4 from the diagonal of the matrix plus zeros, and blue is 51 / 255.
  EXPECT_EQ(Shade({program}), (Pixel{255, 102, 51, 255}));
}

TEST_F(ProgramTest, FragmentOutputsGoWhereTheDescriptionSays) {
  // `first` and `second` are placed at 0 and 2 by the description, where `second` also matches the
  // output `second_g`. `unnamed` gets location 1, which is left free between them. `nowhere` asks
  // for 5, where nothing is attached.
  const Program program = Link({{Stage::Vertex, kFullScreen}, {Stage::Fragment, R"(
      out vec4 second_g; out vec4 unnamed; layout(location = 0) out vec4 first; layout(location = 5) out vec4 nowhere;
      void main() { first = vec4(1, 0, 0, 1); second_g = vec4(0, 1, 0, 1); unnamed = vec4(0, 0, 1, 1); nowhere = vec4(1); })"}},
                               {.fragmentOutputs = {{"first", 0}, {"second", 2}}});
  // The last target is a single white texel, so texel 0 is the one that all four attachments have,
  // and the checks read that one.
  const std::array targets = {m_target, MakeTarget(), MakeTarget(), MakeTexture(kWhite)};
  Draw({.program = program, .frameBuffer = MakeFrameBuffer({targets[0], targets[1], targets[2], targets[3]})});
  EXPECT_EQ(ReadTexture(targets[0], kSize * kSize)[0], kRed);
  EXPECT_EQ(ReadTexture(targets[1], kSize * kSize)[0], kBlue);
  EXPECT_EQ(ReadTexture(targets[2], kSize * kSize)[0], kGreen);
  EXPECT_EQ(ReadTexture(targets[3], 1)[0], kWhite) << "no output writes it";
}

TEST_F(ProgramTest, AttributesAreFoundByNameAndMissingOnesAreConstant) {
  struct Vertex {
    uint32_t second;
    float red;
  };
  // The layout supplies `red` and only element 1 of the array `words`. `missing`, `unused` and
  // `words[0]` get no data.
  vLayout::Desc layout{.attributeCount = 2};
  layout.attributes[0] = {"words[1]", vAttribFormat::UInt1, offsetof(Vertex, second)};
  layout.attributes[1] = {"red", vAttribFormat::Float1, offsetof(Vertex, red)};
  vRstMesh::Desc desc{.topology = vGeometryTopology::Triangles, .vertexBufferCount = 1};
  // Three equal vertices keep `v` constant over the triangle; the position comes from gl_VertexID,
  // not from the buffer.
  desc.vertexBuffers[0] = {MakeBuffer(std::vector<Vertex>(3, {51, 1})), 0, sizeof(Vertex)};
  CreateLayout(nullptr, layout, &desc.layout.layout);
  handletd<vRstMesh> mesh;
  CreateMesh(nullptr, desc, &mesh);

  const Program program = Link({{Stage::Vertex, std::string(R"(
      in vec4 missing; in float red; in vec3 unused; in uint words[2]; out vec4 v;
      void main() { v = missing + vec4(red, words[1] / 255.0, words[0], 0); gl_Position = )") +
                                                    kCorner + "; }"},
                                {Stage::Fragment, "in vec4 v; out vec4 color; void main() { color = v; }"}});
  // Red comes from the buffer and green is 51 / 255. Blue is `words[0]`, which reads as 0. Alpha
  // is 1 only because a missing vec4 reads as (0, 0, 0, 1).
  EXPECT_EQ(Shade({.program = program, .mesh = mesh}), (Pixel{255, 51, 0, 255}));
  // The default mesh has no attributes, so all inputs take their constants and opaque black is
  // left.
  EXPECT_EQ(Shade({program}), kBlack);
}

TEST_F(ProgramTest, InstancesCountFromZeroAndLooseUniformsAreSharedByStages) {
  // The stages declare the uniforms in different orders, and `red` also scales the position. Were
  // it 0 in the vertex stage, the triangle would collapse and cover nothing.
  const Program program = Link({{Stage::Vertex, std::string(R"(
      uniform float red; uniform int blue; flat out int instance;
      void main() { instance = gl_InstanceID; gl_Position = red * )") +
                                                    kCorner + "; }"},
                                {Stage::Fragment, R"(
      uniform float never; uniform int blue; uniform float red; flat in int instance; out vec4 color;
      void main() { color = vec4(red, instance / 255.0 + never, blue / 255.0, 1); })"}});
  // The values follow the vertex stage's order: 1 for `red`, then the bits of the integer 7 for
  // `blue`. `never` gets no value and has to read as 0.
  Run({.program = program, .uniforms = {{1, std::bit_cast<float>(7)}}}, vRstCommand::DrawInstanced,
      vRenderCommand::Action::From(vCommandData_DrawInstanced{3, 3, 0, 40}));
  // Green 2 is the index of the last of three instances. The 40 in the command must not be added
  // to it.
  EXPECT_EQ(Middle(m_target), (Pixel{255, 2, 7, 255}));
}

TEST_F(ProgramTest, ClipDepthIsRemappedOnceWhicheverStageIsLast) {
  // A depth of -0.6 becomes (-0.6 + 1) / 2 = 0.2, which is 51 in red. Remapping it twice would
  // give 0.8 / 2 + 0.4 = 0.8 at most once more shifted, so any second pass shows in the colour.
  const Source vertex{Stage::Vertex, std::string("out float v; void main() { v = 1.0; gl_Position = ") + kCorner +
                                         "; gl_Position.z = -0.6; }"};
  const Source control{Stage::TessControl, R"(
      layout(vertices = 3) out; in float v[]; out float c[]; out float unread[];
      void main() {
        c[gl_InvocationID] = unread[gl_InvocationID] = v[gl_InvocationID];
        gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
        gl_TessLevelInner[0] = gl_TessLevelOuter[0] = gl_TessLevelOuter[1] = gl_TessLevelOuter[2] = 2.0;
      })"};
  // Weights the three corners by the tessellation coordinate, so the pieces together cover the
  // original triangle at the same depth.
  const Source evaluation{Stage::TessEvaluation, R"(
      layout(triangles, ccw) in; in float c[]; out float v;
      void main() { v = c[1]; gl_Position = mat3x4(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position) * gl_TessCoord; })"};
  // Passes the value on as `v_g` and does not write `v`. Green thus stands for a program without
  // this stage and blue for one with it, while the input left unwritten reads as 0.
  const Source geometry{Stage::Geometry, R"(
      layout(triangles) in; layout(triangle_strip, max_vertices = 3) out; in float v[3]; out float v_g;
      void main() { for (int i = 0; i < 3; ++i) { v_g = v[i]; gl_Position = gl_in[i].gl_Position; EmitVertex(); } })"};
  const Source fragment{Stage::Fragment, R"(
      in float v; in float v_g; out vec4 color; void main() { color = vec4(gl_FragCoord.z, v, v_g, 1); })"};

  EXPECT_EQ(Shade({Link({vertex, fragment})}), (Pixel{51, 255, 0, 255}));
  EXPECT_EQ(Shade({Link({vertex, geometry, fragment})}), (Pixel{51, 0, 255, 255}));
  EXPECT_EQ(Shade({Link({vertex, control, evaluation, fragment})}), (Pixel{51, 255, 0, 255}));
  EXPECT_EQ(Shade({Link({vertex, control, evaluation, geometry, fragment})}), (Pixel{51, 0, 255, 255}));
}

TEST_F(ProgramTest, PointsHaveSizeOneUnlessTheShaderSaysOtherwise) {
  handletd<vRstMesh> points;
  CreateMesh(nullptr, {.topology = vGeometryTopology::Points}, &points);
  // The point's centre falls at x = 1.125 * 17 = 19.125. Size 1 spans 18.625 to 19.625 and holds
  // one pixel centre, 19.5; size 3 spans 17.625 to 20.625 and holds three, which makes 9 pixels.
  // The larger point comes second and covers the smaller, so the count does not depend on clearing
  // in between.
  for (const auto& [statement, covered] : {std::pair{"", 1}, std::pair{"gl_PointSize = 3.0;", 9}}) {
    const Program program =
        Link({{Stage::Vertex, std::string("void main() { gl_Position = vec4(0.125, 0.125, 0, 1);") + statement + "}"},
              {Stage::Fragment, "out vec4 color; void main() { color = vec4(1); }"}});
    Draw({.program = program, .mesh = points}, 1);
    EXPECT_EQ(std::ranges::count(ReadTexture(m_target, kSize * kSize), kWhite), covered);
  }
}

TEST_F(ProgramTest, TheBindingQueryAnswersWithTheEnginesNumbers) {
  vShaderPipeline::Desc desc{.samplerNames = {"", "", "Tiled"}, .samplerCount = 3};
  desc.layout.Table(BindPoint::ConstantBuffer) = {{"Block", {.binding = 5, .kind = Kind::ConstantBuffer}},
                                                  {"OtherStages", {.binding = 6, .kind = Kind::ConstantBuffer}}};
  desc.layout.Table(BindPoint::MaterialResources) = {{"Map", {.binding = 0, .kind = Kind::Texture}},
                                                     {"ById", {.binding = 0, .kind = Kind::Texture}},
                                                     {"Data", {.binding = 0, .kind = Kind::UnorderedBuffer}}};
  // The code reads only `c`. The other resources are declared but not used, and the query must
  // still find them.
  const Program program = Fill(R"(
      uniform Block { vec4 c; }; uniform sampler2D Map; uint ById; buffer Data { vec4 d; };
      layout(binding = 3) uniform samplerBuffer Unlisted;
      void main() { color = c; })",
                               desc);

  constexpr uint32_t kNone = ~0u;
  // A binding comes from the layout's tables, even for `OtherStages`, which this program does not
  // declare, or from the shader's own qualifier, as for `Unlisted`. The kind has to match as well:
  // `ById` is a plain uint here, so asking for a texture fails, and `Map` is not an image.
  const std::tuple<Kind, const char*, uint32_t> kCases[] = {
      {Kind::ConstantBuffer, "Block", 5}, {Kind::ConstantBuffer, "OtherStages", 6},
      {Kind::Texture, "Map", 0},          {Kind::UnorderedBuffer, "Data", 0},
      {Kind::Buffer, "Unlisted", 3},      {Kind::Sampler, "Tiled", 2},
      {Kind::Texture, "ById", kNone},     {Kind::Image, "Map", kNone},
      {Kind::Sampler, "", kNone}};
  for (const auto& [kind, name, expected] : kCases) {
    // Starts as kNone, so the second check also shows that a failed query leaves no other number
    // behind.
    uint32_t binding = kNone;
    EXPECT_EQ(Failed(vRasterizerManager::GetInstance()->GetBindingPoint(program, kind, name, binding)),
              expected == kNone)
        << name;
    EXPECT_EQ(binding, expected) << name;
  }
}

TEST_F(ProgramTest, TheReadsOfABlockAreTheMembersThatItsCodeReads) {
  const Program program = Fill(R"(
      uniform Block { vec4 a; vec4 b; mat4 m; vec4 c; };
      void main() { color = b + m[2]; })");
  std::vector<vRasterizerManager::ByteRange> reads;
  ASSERT_EQ(vRasterizerManager::GetInstance()->GetConstantBufferReads(program, "Block", reads), kStatusOk);
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (const auto& [offset, size] : reads) ranges.emplace_back(offset, size);
  // Sorted so that the test does not depend on the order in which the ranges are reported.
  std::ranges::sort(ranges);
  // By the std140 rules `b` lies at 16 and `m` at 32 with 64 bytes. The code reads just one column
  // of `m`, yet the whole member counts; `a` and `c` do not appear.
  EXPECT_THAT(ranges, testing::ElementsAre(std::pair(16u, 16u), std::pair(32u, 64u)));

  EXPECT_TRUE(Failed(vRasterizerManager::GetInstance()->GetConstantBufferReads(program, "Undeclared", reads)));
  // The vector still held the two ranges from above, so a failed query has to empty it.
  EXPECT_TRUE(reads.empty());
}

}  // namespace
}  // namespace test
