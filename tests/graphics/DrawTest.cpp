/*
 * Records render commands into a batch, runs them by grabbing a frame buffer, and checks the
 * pixels, depths or log lines that result. A command joins a sort key, an action, states and
 * perhaps a mesh; Push, DrawStrip and Clear build such commands, and NextKey keeps them in the
 * order of the calls. Nothing is drawn until a result is asked for, so resources changed after a
 * push still affect it. Many tests make a wrong order or a wrong argument visible by where a
 * colour lands, so geometry, colours and expected counts have to be changed together.
 */
#include <algorithm>

#include "graphics/Drawing.h"
#include "graphics/vActionRecorder.h"
#include "graphics/vBackendManager.h"
#include "support/LogCapture.h"

using namespace vGraphicsCore;
using namespace test;
using namespace test::pixels;
using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;

namespace {

using DrawTest = Drawing;
using Kind = vDescriptorSet::Kind;
using Stage = vShader::Stage;

// Alpha is 1 so that cleared pixels compare equal to the opaque kBlack.
constexpr Color kOpaqueBlack = {0, 0, 0, 1};
constexpr const char* kMap = "layout(binding = 0) uniform sampler2D map;";

// Blends colour by the source's alpha but keeps the target's alpha, since the source's is
// multiplied by zero. Black with alpha 128 over white leaves 255 * (1 - 128 / 255) = 127 in each
// colour channel, and the pixel stays opaque.
vBlendState::Desc AlphaBlending() {
  auto desc = vBlendState::Desc::Default();
  desc.renderTargetCount = 1;
  desc.renderTargets[0].blendEnable = true;
  desc.renderTargets[0].colorSrcFactor = vBlendState::Factor::SrcAlpha;
  desc.renderTargets[0].colorDstFactor = vBlendState::Factor::OneMinusSrcAlpha;
  desc.renderTargets[0].alphaSrcFactor = vBlendState::Factor::Zero;
  desc.renderTargets[0].alphaDstFactor = vBlendState::Factor::One;
  return desc;
}

TEST_F(DrawTest, ATexturedDepthTestedBlendedSceneArrivesUpright) {
  const Target target = MakeTarget(64);
  const auto map = MakeTexture({.width = 2, .height = 2, .format = vTextureFormat::R8G8B8A8_UNORM},
                               std::vector{kRed, kGreen, kBlue, kWhite});
  std::vector<Vertex> backFacing = Quad(-1, -1, 1, 1, -0.9f);
  // Mirroring x reverses the winding. At depth -0.9 the quad would cover the whole scene in
  // magenta, so each colour check below also proves that it was culled.
  for (Vertex& vertex : backFacing) vertex.x = -vertex.x;

  Clear({target.state}, kOpaqueBlack);
  DrawStrip({target.state, Shade("color = texture(map, coordinates);", kMap), Bind({{Kind::Texture, 0, map.value}})},
            Quad(-0.8f, -0.8f, 0.8f, 0.8f, -0.5f));
  // Lies behind the textured quad though drawn after it, so it shows only in the corner that the
  // quad leaves free, such as pixel (1, 1).
  DrawStrip({target.state, Fill(kYellow)}, Quad(-1, 0, 0, 1, 0.5f));
  DrawStrip({target.state, Fill(kMagenta)}, backFacing);
  DrawStrip({target.state, Fill({0, 0, 0, 128}), Using(AlphaBlending())}, Quad(0, -1, 1, 0, -0.75f));

  const Picture picture = Grab(target.frameBuffer);
  EXPECT_EQ(picture.AtClip(-0.7, 0.7), kRed);
  EXPECT_EQ(picture.AtClip(0.7, 0.7), kGreen);
  EXPECT_EQ(picture.AtClip(-0.7, -0.7), kBlue);
  // The half-transparent black over the map's white quarter, which it passes the depth test
  // against with -0.75 before -0.5.
  EXPECT_THAT(picture.AtClip(0.7, -0.7), IsAbout({127, 127, 127}));
  EXPECT_EQ(picture.At(1, 1), kYellow);
  EXPECT_EQ(picture.At(1, 62), kBlack);
  // Counts the four strips, the culled one included, but not the clear.
  EXPECT_EQ(vBackendManager::GetDrawCount(), 4u);

  // Clip depths -1 to 1 fill the depth buffer's 0 to 1.
  const auto depths = ReadTexture<float>(target.depth, 64 * 64);
  // The top left pixel holds yellow's 0.5, stored as (0.5 + 1) / 2 = 0.75; the top right one is
  // still clear at 1; pixel (20, 20) holds the map's -0.5, stored as 0.25.
  EXPECT_THAT((std::array{depths[0], depths[63], depths[20 * 64 + 20]}),
              ElementsAre(FloatNear(0.75f, 1e-5f), 1, FloatNear(0.25f, 1e-5f)));
}

TEST_F(DrawTest, ATargetIsRenderedAndThenSampled) {
  const Target first = MakeTarget(8);
  const Target second = MakeTarget(8);
  // Marks the rows whose fragment coordinate is below 2 with blue. They must be the top rows of
  // the picture, which shows that the coordinate counts downwards.
  const State copy = Shade("color = texture(map, coordinates); color.b = gl_FragCoord.y < 2 ? 1 : 0;", kMap);
  const State source = Bind({{Kind::Texture, 0, first.color.value}});
  // The second round renders again into a texture that has just been sampled. With a new colour,
  // contents left from the first round would show as red.
  for (const Pixel top : {kRed, kGreen}) {
    Clear({first.state}, kOpaqueBlack);
    DrawStrip({first.state, Fill(top)}, Quad(-1, 0, 1, 1));
    Clear({second.state}, {1, 1, 1, 1});
    DrawStrip({second.state, copy, source});

    const Picture picture = Grab(second.frameBuffer);
    EXPECT_EQ(picture.At(4, 0), (Pixel{top.r, top.g, 255}));
    EXPECT_EQ(picture.At(4, 3), top);
    EXPECT_EQ(picture.At(4, 4), kBlack);
  }
}

TEST_F(DrawTest, AComputeShaderFillsABufferBetweenTwoDrawsOfOnePass) {
  const Target target = MakeTarget(8);
  // All four vertices start at one point, so the green strip covers nothing unless the shader's
  // values arrive before the draw fetches them.
  const auto vertices = MakeBuffer(std::vector<Vertex>(4, {0, 0, 0}));
  const State fill = Program({{Stage::Compute, R"(
      layout(local_size_x = 2) in;
      layout(binding = 0, std430) buffer Vertices { float values[]; };
      void main() {
        uint i = gl_GlobalInvocationID.x;
        values[5 * i] = float(i % 2);
        values[5 * i + 1] = 2.0 * float(i / 2) - 1;
      })"}});
  const State storage = Bind({{Kind::UnorderedBuffer, 0, vertices.value}});

  DrawStrip({target.state, Fill(kRed)}, Quad(-1, -1, 0, 1));
  Push(vRstCommand::Dispatch, vCommandData_Dispatch{0, 1, 1}, {target.state, fill, storage});
  Push(vRstCommand::Dispatch, vCommandData_Dispatch{2, 1, 1}, {target.state, fill, storage});
  // Its key places it after the dispatches and before the draw that fetches the vertices they
  // write.
  __faststorefence(Batch(), NextKey(), vMemoryBarrier::ElementArray);
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {target.state, Fill(kGreen)},
       MakeMesh(vertices, vGeometryTopology::TriangleStrip));

  const Picture picture = Grab(target.frameBuffer);
  EXPECT_EQ(picture.Count(kRed), 32u);
  EXPECT_EQ(picture.Count(kGreen), 32u);
  // The shader steps by five floats a vertex, so sizeof(Vertex) must stay at five floats. Vertex 3
  // gets x = 3 % 2 = 1 and y = 2 * (3 / 2) - 1 = 1, the top right corner of the green half.
  EXPECT_THAT(ReadBuffer<float>(vertices, 2, 3 * sizeof(Vertex)), ElementsAre(1, 1));
}

TEST_F(DrawTest, CommandsRunInKeyOrderAndEqualKeysInPushOrder) {
  const Target target = MakeTarget(2);
  const auto clear = [&](ZUN::vUInt128 key, float red) {
    const vCommandData_ClearCurrentFBO data = {.color = {red, 0, 0, 1}, .mask = vClearMask::Color};
    Push(key, {vRstCommand::ClearFramebuffer, vRenderCommand::Action::From(vPackedClear::Pack(data))}, {target.state});
  };
  // One hundred clears share a key, and only the last is full red; a sort that does not keep the
  // push order would leave a darker one on top.
  for (int i = 0; i < 100; ++i) clear({0, 2}, i == 99 ? 1 : 0.5f);
  // Pushed last but runs first: the key's second number is the more significant, so {UINT64_MAX,
  // 1} sorts before {0, 2}. Compared the other way round, its black would be the final colour.
  clear({UINT64_MAX, 1}, 0);
  // A key without a command, sorted to the very end, must leave the picture as it is.
  PushRenderCommand(Batch(), {0, 3}, nullptr);
  EXPECT_TRUE(Grab(target.frameBuffer).IsFilledWith(kRed));
}

TEST_F(DrawTest, EveryKindOfDrawReadsItsOwnArguments) {
  // Eight columns. A strip starts at a column by its first vertex, and each instance moves one further.
  const Target target = MakeTarget(8);
  // The instance index includes the draw's first instance, and a step of 0.25 in clip space is one
  // of the eight columns.
  const State program =
      Program({{Stage::Vertex,
                "in vec3 position;"
                "void main() { gl_Position = vec4(position.x + 0.25 * gl_InstanceIndex, position.yz, 1); }"},
               {Stage::Fragment, "layout(location = 0) out vec4 color; void main() { color = vec4(1); }"}});
  std::vector<Vertex> vertices;
  // Adds a top and a bottom vertex for each of the nine edges, so vertex 2 * n starts column n and
  // four vertices fill one column.
  for (int edge = 0; edge <= 8; ++edge)
    vertices.insert(vertices.end(), {{edge / 4.f - 1, 1, 0}, {edge / 4.f - 1, -1, 0}});
  // The leading 9 is passed over by each draw's first index, and 0xFFFF restarts the strip, which
  // splits one draw into two separate columns.
  const auto indices = MakeBuffer<uint16_t>({9, 0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7});
  const auto mesh = MakeMesh(MakeBuffer(vertices), vGeometryTopology::TriangleStrip, indices);
  // The first word is padding that the draw skips with its byte offset of 4. The records after it
  // are four words each: one column at vertex 0, then two instances from vertex 8, column 4.
  const auto plain = MakeBuffer<uint32_t>({0, 4, 1, 0, 0, 4, 2, 8, 0});
  const auto indexed = MakeBuffer<uint32_t>({4, 1, 1, 2, 0, 4, 1, 6, 10, 0});

  using Action = vRenderCommand::Action;
  // Each row's arguments differ enough that swapping two moves the columns. DrawInstanced{4, 3, 2,
  // 1} takes four vertices from vertex 2, column 1, for instances 1 to 3, so columns 2 to 4.
  // DrawIndexedInstanced{4, 2, 6, 2, 3} reads indices 4 to 7 from position 6 and adds 2, which is
  // column 3, and instances 3 and 4 move it to columns 6 and 7.
  const std::pair<vRstDraw, std::string> cases[] = {
      {{vRstCommand::Draw, Action::From(vCommandData_Draw{6, 2})}, ".##....."},
      {{vRstCommand::DrawIndexed, Action::From(vCommandData_DrawIndexed{9, 1, 2})}, ".#.#...."},
      {{vRstCommand::DrawInstanced, Action::From(vCommandData_DrawInstanced{4, 3, 2, 1})}, "..###..."},
      {{vRstCommand::DrawIndexedInstanced, Action::From(vCommandData_DrawIndexedInstanced{4, 2, 6, 2, 3})}, "......##"},
      {{vRstCommand::MultiDrawIndirect, Action::From(vCommandData_MultiDrawIndirect{2, 4, plain})}, "#...##.."},
      {{vRstCommand::MultiDrawIndexedIndirect, Action::From(vCommandData_MultiDrawIndexedIndirect{2, 0, indexed})},
       ".#.....#"},
  };
  for (const auto& [draw, expected] : cases) {
    Clear({target.state}, kOpaqueBlack);
    Push(NextKey(), draw, {target.state, program}, mesh);
    const Picture picture = Grab(target.frameBuffer);
    std::string columns;
    for (uint32_t x = 0; x < 8; ++x) columns += picture.At(x, 4) == kWhite ? '#' : '.';
    EXPECT_EQ(columns, expected);
  }
}

TEST_F(DrawTest, BadDrawsAreDroppedAndTheFrameGoesOn) {
  const Target target = MakeTarget(4);
  const State red = Fill(kRed);
  const auto vertices = MakeBuffer(Quad(-1, -1, 1, 1));
  const auto mesh = MakeMesh(vertices, vGeometryTopology::TriangleStrip);
  const auto deadVertices = MakeBuffer(Quad(-1, -1, 1, 1));
  const auto orphan = MakeMesh(deadVertices, vGeometryTopology::TriangleStrip);
  const Target deadTarget = MakeTarget(4);
  DeleteBuffer(nullptr, deadVertices);
  DeleteFrameBuffer(nullptr, deadTarget.frameBuffer);
  // Completes the deletions before the log is captured, so the draws below meet resources that are
  // really gone.
  Commit(0, true);

  const LogCapture log;
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {target.state, red});
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {target.state}, mesh);
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {Into({}), red}, mesh);
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {deadTarget.state, red}, mesh);
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {target.state, red}, orphan);
  // A buffer's handle passed off as a mesh's.
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {target.state, red}, handletd<vRstMesh>(vertices.value));
  // Asks for vertices 1 to 4 of a buffer that holds 0 to 3.
  Push(vRstCommand::Draw, vCommandData_Draw{4, 1}, {target.state, red}, mesh);
  Push(vRstCommand::DrawIndexed, vCommandData_DrawIndexed{4}, {target.state, red}, mesh);
  // One hundred records of 16 bytes need 1600 bytes, far more than the four vertices in this
  // buffer take up.
  Push(vRstCommand::MultiDrawIndirect, vCommandData_MultiDrawIndirect{100, 0, vertices}, {target.state, red}, mesh);
  DrawStrip({target.state, Fill(kGreen)}, Quad(-1, -1, 0, 1, 0.5f));

  const Picture picture = Grab(target.frameBuffer);
  EXPECT_EQ(picture.Count(kGreen), 8u);
  EXPECT_EQ(picture.Count(kRed), 0u);
  // Nine bad draws leave six lines, so three are dropped without one. A change in what gets logged
  // has to adjust this number.
  EXPECT_EQ(log.Messages().size(), 6u) << "missing things are dropped quietly, dead ones with a line";
}

TEST_F(DrawTest, AMeshFollowsItsResizedBuffer) {
  const Target target = MakeTarget(4);
  const auto vertices = MakeBuffer(std::vector<Vertex>(1, {0, 0, 0}));
  Push(vRstCommand::Draw, vCommandData_Draw{4}, {target.state, Fill(kRed)},
       MakeMesh(vertices, vGeometryTopology::TriangleStrip));
  // Grown from one vertex to four after the draw was pushed. A mesh that had fixed the buffer's
  // size or memory at the push would lose the draw.
  ResizeBuffer(nullptr, vertices, Quad(-1, -1, 1, 1).data(), 4 * sizeof(Vertex));
  EXPECT_TRUE(Grab(target.frameBuffer).IsFilledWith(kRed));
}

TEST_F(DrawTest, ViewportsAndScissorsCountFromTheTopLeft) {
  const Target target = MakeTarget(8);
  vStateRecorder recorder;
  // Spans x from 3.6 to 7.6, which takes in the pixel centres 4.5 to 7.5. With the quad in its
  // upper half this gives 4 columns by 2 rows, the 8 red pixels.
  recorder.SetViewports({1, {{{3.6f, 0, 4, 4, 0, 1}}}});
  const State viewport = MakeState(recorder);
  recorder.Empty();
  // Reaches past the target on the left and at the bottom. Cut to the target it leaves columns 0
  // and 1 of rows 6 and 7: the clear turns these four blue, and the green strip then takes the two
  // in column 0.
  recorder.SetScissors({1, {{{-2, 6, 4, 100}}}});
  const State scissor = MakeState(recorder);

  Clear({target.state}, kOpaqueBlack);
  Clear({target.state, scissor}, {0, 0, 1, 1});
  DrawStrip({target.state, viewport, Fill(kRed)}, Quad(-1, 0, 1, 1));
  DrawStrip({target.state, scissor, Fill(kGreen)}, Quad(-1, -1, -0.75f, 1));

  const Picture picture = Grab(target.frameBuffer);
  EXPECT_THAT((std::array{picture.At(4, 1), picture.At(0, 6), picture.At(1, 7)}), ElementsAre(kRed, kGreen, kBlue));
  EXPECT_THAT((std::array{picture.Count(kRed), picture.Count(kGreen), picture.Count(kBlue)}), ElementsAre(8, 2, 2));
}

TEST_F(DrawTest, TheFirstStateWinsUnlessItOnlyProtectsFields) {
  using Desc = vRasterizerState::Desc;
  const Target target = MakeTarget(4);
  const State red = Fill(kRed);
  Desc cullFront = Desc::Default();
  cullFront.cullMode = vRasterizerState::CullMode::Front;
  Desc protectsBias = Desc::Default();
  protectsBias.protectedMask = Desc::kDepthBias;
  Desc protectsCulling = Desc::Default();
  protectsCulling.protectedMask = Desc::kCullMode;

  // Red shows unless the later state that culls front faces takes effect. A plain first state,
  // even an empty one, keeps it out; one that only protects the depth bias lets its cull mode
  // through, and one that protects the cull mode blocks it again.
  const std::pair<Desc, bool> cases[] = {
      {Desc::Default(), true}, {Desc{}, true}, {protectsBias, false}, {protectsCulling, true}};
  for (const auto& [first, shows] : cases) {
    Clear({target.state}, kOpaqueBlack);
    DrawStrip({Using(first), target.state, red, Using(cullFront), Using(vBlendState::Desc{}),
               Using(vDepthStencilState::Desc{})});
    EXPECT_TRUE(Grab(target.frameBuffer).IsFilledWith(shows ? kRed : kBlack)) << first.protectedMask;
  }
}

TEST_F(DrawTest, AChainSharesItsPushConstantsAndTakesAnOverride) {
  const Target target = MakeTarget(2);
  const State groups[] = {{}, target.state, Shade("color = tint;", "uniform vec4 tint;")};
  vStatesOverride::Desc onlyGreen = {.blend = vBlendState::Desc::Default()};
  onlyGreen.blend.renderTargetCount = 1;
  onlyGreen.blend.renderTargets[0].colorWriteMask = vBlendState::WriteGreen;
  // Names the colour write mask as the field that the override sets for this target.
  onlyGreen.blend.renderTargets[0].definedMask = vBlendState::RenderTarget::kColorWriteMask;
  handletd<vStatesOverride> override;
  CreateStatesOverride(nullptr, onlyGreen, &override);
  vPacketActionRecorder recorder;
  recorder.SetPushConstants({{1, 1, 1, 1}});
  handletd<vRstPacketAction> action;
  vCmdGroupManager::CreatePacketActionCommand(recorder, action, vCmdGroupManager::kFrameLifetime);

  Clear({target.state}, kOpaqueBlack);
  // The head carries just the push constants, and the draw allocated behind it carries state and
  // mesh. Pushing the head alone runs both, so the draw gets its tint from the command before it.
  vxBatchRenderCommand* head = AllocateRenderCommand(Batch(), nullptr);
  head->draw = *vCmdGroupManager::GetAction(action);
  vxBatchRenderCommand* draw = AllocateRenderCommand(Batch(), head);
  draw->state = ResolveRenderState(Batch(), groups, override);
  draw->mesh = MakeMesh(MakeBuffer(Quad(-1, -1, 1, 1)), vGeometryTopology::TriangleStrip);
  draw->draw = {vRstCommand::Draw, vRenderCommand::Action::From(vCommandData_Draw{4})};
  PushRenderCommand(Batch(), NextKey(), head);
  // The tint is white, but the override lets just the green channel be written; red, blue and the
  // opaque alpha stay as cleared.
  EXPECT_TRUE(Grab(target.frameBuffer).IsFilledWith(kGreen));
}

TEST_F(DrawTest, DepthIsTestedAgainstAndSampledAtOnce) {
  const Target target = MakeTarget(256);
  const State depthOnly = Into(MakeFrameBuffer({{vFrameBuffer::kDepthStencilPoint, target.depth}}));
  // Reads the depth at the bottom left, inside the half that the writer covers, while the pixel
  // checked for it is at the top right.
  const State showLastDepth = Shade("color = vec4(texelFetch(map, ivec2(0, 255), 0).r, 1, 0, 1);", kMap);
  auto testOnly = vDepthStencilState::Desc::Default();
  // The depth texture is sampled by the same draw that tests against it, so that draw must not
  // write it.
  testOnly.depthWrite = false;

  // Also when the depth was written through the same frame buffer, far from the pixel that reads it.
  for (const State writer : {depthOnly, target.state}) {
    Clear({target.state}, kOpaqueBlack);
    DrawStrip({writer, Fill(kBlack)}, Quad(-1, -1, 0, 1, -0.5f));
    DrawStrip({target.state, Using(testOnly), Bind({{Kind::Texture, 0, target.depth.value}}), showLastDepth});

    const Picture picture = Grab(target.frameBuffer);
    EXPECT_EQ(picture.At(0, 0), kBlack);
    // The writer's depth of -0.5 is stored as 0.25, about 64 of 255. On the left the same depth
    // hides this strip, which is why pixel (0, 0) stays black.
    EXPECT_THAT(picture.At(255, 0), IsAbout({64, 255, 0}));
  }
}

TEST_F(DrawTest, FrameBuffersAttachSlicesLevelsLayersAndViews) {
  using Mode = vFrameBuffer::LayeredMode;
  const auto array =
      MakeTexture({.width = 2, .height = 2, .depth = 4, .format = vTextureFormat::R8G8B8A8_UNORM, .mipmapped = true});
  // Sends its triangles to layer 3, the last of the array's four.
  const State toLastLayer =
      Program({{Stage::Vertex, kPlainVertexShader},
               {Stage::Geometry, R"(
      layout(triangles) in; layout(triangle_strip, max_vertices = 3) out;
      void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; gl_Layer = 3; EmitVertex(); } })"},
               {Stage::Fragment, "layout(location = 0) out vec4 color; void main() { color = vec4(1); }"}});

  const State layers = Into(MakeFrameBuffer({{0, array}}, Mode::AllLayers));
  Clear({layers}, kOpaqueBlack);
  DrawStrip({layers, toLastLayer});
  DrawStrip({Into(MakeFrameBuffer({{.texture = array, .layer = 1, .layerCount = 2}}, Mode::Multiview)), Fill(kGreen)});
  DrawStrip({Into(MakeFrameBuffer({{.texture = array, .mipLevel = 1, .layer = 2}})), Fill(kRed)});
  // Deleting a view must not take the viewed texture with it: the reads below still need the
  // array.
  DeleteTexture(nullptr, MakeTexture({.isView = true, .viewedTexture = array}));

  const Pixel expected[] = {kBlack, kGreen, kGreen, kWhite};
  for (uint32_t slice = 0; slice < 4; ++slice)
    EXPECT_THAT(ReadTexture(array, 4, 0, slice), Each(expected[slice])) << slice;
  EXPECT_THAT(ReadTexture(array, 1, 1, 2), Each(kRed));
  // Nothing has drawn to level 1 of this slice, so the clear of the layers has to have stayed on
  // level 0.
  EXPECT_THAT(ReadTexture(array, 1, 1, 1), Each(Pixel{0, 0, 0, 0}));

  const LogCapture log;
  EXPECT_FALSE(MakeFrameBuffer({{0, {}}}));
  // The array's layers are 0 to 3, so 4 is the first one past the end.
  EXPECT_FALSE(MakeFrameBuffer({{.texture = array, .layer = 4}}));
  EXPECT_FALSE(MakeFrameBuffer({{0, array}, {1, MakeTarget(2, 4).color}}));
  EXPECT_EQ(log.Messages().size(), 3u);
}

}  // namespace
