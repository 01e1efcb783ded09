#include <gmock/gmock.h>

#include <functional>
#include <utility>

#include "graphics/ProgramFixture.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/commands/BatchExecutor.h"

namespace test {
namespace {

using namespace vGraphicsCore;

/// Draws points that overwrite each other, and show which blocks, uniform, instance and vertex each of them saw.
class MergedDrawTest : public ProgramFixture {
 protected:
  /// More than one merged draw holds.
  static constexpr uint32_t kDraws = 1100;
  static constexpr uint32_t kPixels = kSize * kSize;
  static constexpr std::array<float, 4> kTags = {0, 1, 2, 3};
  /// The index count of a large draw: more than instances are merged for, and one more than a multiple of the tags.
  static constexpr uint32_t kLargeIndices = 4 * 100 + 1;

  /// What a draw does not share with all others.
  struct Variation {
    uint8_t material = 0;
    uint8_t uniform = 0;
    uint32_t instances = 1;
    uint8_t firstVertex = 0;  ///< Or the first index, which names that vertex.
    bool indexed = false;
    /// Indexed draws only: more points than instances are merged for, all at the draw's place, the last of which
    /// names the same vertex as the first.
    bool large = false;
    /// Indexed draws only: where their indices count from. One past the mesh's vertices drops the draw.
    uint32_t vertexOffset = 0;
    /// Indexed draws only: of a second mesh of the same layout, in buffers of its own, which ends a run.
    bool otherMesh = false;

    bool IsDropped() const { return vertexOffset >= kTags.size(); }
  };
  using Vary = std::function<Variation(uint32_t draw)>;

  /// With `fill`, the vertex stage passes that many more varyings of a location each, zeros, to the fragment stage.
  static Program LinkProgram(vShaderPipeline::Desc desc, uint32_t fill = 0) {
    const auto declare = [&](const char* direction) {
      return fill == 0 ? "" : std::string("flat ") + direction + " float fill[" + std::to_string(fill) + "];";
    };
    const std::string write = fill == 0 ? "" : "for (int i = 0; i < fill.length(); ++i) fill[i] = 0;";
    const std::string read = fill == 0 ? "" : "for (int i = 0; i < fill.length(); ++i) color.x += fill[i];";
    return Link({{Stage::Vertex, R"(
        layout(std140, binding = 1) uniform Place { vec2 at; };
        layout(std140, binding = 4) uniform PerEye { float number; };
        layout(std140, binding = 3) uniform Material { float material; };
        uniform float loose;
        flat out vec3 seen;
        )" + declare("out") + R"(
        vec2 Position() { return at; }
        in float tag;
        void main() {
          gl_Position = vec4(Position(), 0, 1);
          seen = vec3(number, gl_InstanceID + 4 * gl_VertexID + 16 * tag, loose + material);
          )" + write + R"(
        })"},
                 {Stage::Fragment, R"(
        layout(std140, binding = 3) uniform Material { float material; };
        flat in vec3 seen;
        )" + declare("in") + R"(
        out vec4 color;
        void main() {
          color = vec4(seen, material) / 255.0;
          )" + read + R"(
        })"}},
                std::move(desc));
  }

  void SetUp() override {
    ProgramFixture::SetUp();
    m_program = LinkProgram({});
    CreateMesh(nullptr, {.topology = vGeometryTopology::Points}, &m_points);
    // Indexed points name the vertex whose tag is its number, over and over.
    std::array<uint16_t, kTags.size() + kLargeIndices> indices;
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i % kTags.size());
    handletd<vLayout> layout;
    CreateLayout(nullptr, {.attributeCount = 1, .attributes = {{{"tag", vAttribFormat::Float1}}}}, &layout);
    for (IndexedMesh& mesh : m_indexedMeshes) {
      CreateBuffer(nullptr,
                   {.size = sizeof indices,
                    .type = vBuffer::Type::Index,
                    .initialData = indices.data(),
                    .initialDataSize = sizeof indices},
                   &mesh.indices);
      CreateBuffer(nullptr, {.size = sizeof kTags, .initialData = kTags.data(), .initialDataSize = sizeof kTags},
                   &mesh.tags);
      vRstMesh::Desc desc = {.topology = vGeometryTopology::Points,
                             .indexBuffer = {mesh.indices, 0, sizeof(uint16_t)},
                             .vertexBufferCount = 1,
                             .vertexBuffers = {{{mesh.tags, 0, sizeof(float)}}}};
      desc.layout.layout = layout;
      CreateMesh(nullptr, desc, &mesh.mesh);
    }
    DeleteLayout(nullptr, layout);
  }

  void TearDown() override {
    for (const IndexedMesh& mesh : m_indexedMeshes) {
      DeleteMesh(nullptr, mesh.mesh);
      DeleteBuffer(nullptr, mesh.indices);
      DeleteBuffer(nullptr, mesh.tags);
    }
    ProgramFixture::TearDown();
  }

  /// Different for neighbours, as the materials of a run of draws in one shared buffer are.
  static uint8_t MaterialOf(uint32_t draw) { return static_cast<uint8_t>(1 + draw % 5 * 50); }

  uint8_t NumberOf(uint32_t draw, uint32_t eye) const { return (draw / m_eyeRun + 100 * eye) % 251; }

  handletd<vConstantsBlockSet> MakeConstants(uint32_t draw, vConstantsBlock::Handle material) {
    const uint32_t pixel = draw % kPixels;
    const auto place = MakeBlock(PixelCentre(pixel));
    if (draw % m_eyeRun == 0) {
      CreateConstantsBlock(nullptr, {.size = sizeof(float), .perView = true}, 0, &m_perEye);
      for (const uint32_t eye : {0, 1})
        *static_cast<float*>(MapConstantsBlock(nullptr, m_perEye, 0, eye)) = NumberOf(draw, eye);
    }
    return MakeBlockSet({{1, place}, {3, material}, {4, m_perEye}});
  }

  /// With `apart`, each draw has a material block of its own, which keeps it from being merged.
  void DrawAll(const Vary& vary, bool apart, handletd<vFrameBuffer> frameBuffer,
               vStereoType::Type eye = vStereoType::Mono) {
    vConstantsBlock::Handle material;
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      const Variation variation = vary(draw);
      if (apart || draw == 0 || variation.material != vary(draw - 1).material)
        material = MakeBlock<float>(variation.material);
      Call call{.program = m_program,
                .constants = MakeConstants(draw, material),
                .mesh = variation.indexed ? m_indexedMeshes[variation.otherMesh].mesh : m_points,
                .frameBuffer = frameBuffer,
                .eye = eye};
      const float uniform = variation.uniform;
      std::memcpy(static_cast<void*>(&call.uniforms), &uniform, sizeof uniform);
      if (variation.indexed) {
        Run(call, vRstCommand::DrawIndexed,
            vRenderCommand::Action::From(vCommandData_DrawIndexed{variation.large ? kLargeIndices : 1,
                                                                  variation.firstVertex, variation.vertexOffset}));
      } else if (variation.instances == 1) {
        Run(call, vRstCommand::Draw, vRenderCommand::Action::From(vCommandData_Draw{1, variation.firstVertex}));
      } else {
        Run(call, vRstCommand::DrawInstanced,
            vRenderCommand::Action::From(vCommandData_DrawInstanced{1, variation.instances, 0, 0}));
      }
    }
  }

  std::vector<Pixel> Expected(const Vary& vary, uint32_t eye) const {
    std::vector<Pixel> pixels(kPixels, kTransparent);
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      const Variation variation = vary(draw);
      if (variation.IsDropped()) continue;
      pixels[draw % kPixels] = {
          NumberOf(draw, eye),
          static_cast<uint8_t>(variation.instances - 1 + (variation.indexed ? 20 : 4) * variation.firstVertex),
          static_cast<uint8_t>(variation.uniform + variation.material), variation.material};
    }
    return pixels;
  }

  Program m_program;
  /// How many draws in a row share a block of the eye's number.
  uint32_t m_eyeRun = 1;
  vConstantsBlock::Handle m_perEye;
  handletd<vRstMesh> m_points;
  /// Indexed points that name the vertex whose tag is its number, over and over: two alike, in buffers of their own.
  struct IndexedMesh {
    handletd<vBuffer> indices, tags;
    handletd<vRstMesh> mesh;
  };
  std::array<IndexedMesh, 2> m_indexedMeshes;
};

TEST_F(MergedDrawTest, MergedAndSingleDrawsGiveTheSamePixels) {
  const std::pair<const char*, Vary> cases[] = {
      {"one long run", [](uint32_t) { return Variation{.firstVertex = 2}; }},
      {"long and short runs of a material", [](uint32_t draw) { return Variation{.material = draw % 23 < 20}; }},
      {"each draw of another material", [](uint32_t draw) { return Variation{.material = MaterialOf(draw)}; }},
      {"a uniform changes", [](uint32_t draw) { return Variation{.uniform = static_cast<uint8_t>(draw / 10)}; }},
      {"instanced draws among them", [](uint32_t draw) { return Variation{.instances = draw % 32 < 12 ? 3u : 1u}; }},
      {"indexed, one range", [](uint32_t) { return Variation{.firstVertex = 2, .indexed = true}; }},
      {"ranges differ", [](uint32_t draw) { return Variation{.firstVertex = static_cast<uint8_t>(draw % 7 % 4)}; }},
      {"indexed ranges differ, as the draws of meshes in one buffer do",
       [](uint32_t draw) {
         return Variation{.material = draw % 300 < 150,
                          .firstVertex = static_cast<uint8_t>(draw % 7 % 4),
                          .indexed = draw % 500 < 480};
       }},
      {"indexed ranges of every size, as the draws of meshes of every size in one buffer",
       [](uint32_t draw) {
         return Variation{.material = draw % 300 < 150,
                          .firstVertex = static_cast<uint8_t>(draw % 7 % 4),
                          .indexed = true,
                          .large = draw % 5 < 2};
       }},
      {"indexed ranges of every size, each of another material",
       [](uint32_t draw) {
         return Variation{.material = MaterialOf(draw),
                          .firstVertex = static_cast<uint8_t>(draw % 7 % 4),
                          .indexed = true,
                          .large = draw % 5 < 2};
       }},
      {"indexed runs of two and three in the buffers of two meshes, after one long enough to merge", [](uint32_t draw) {
         const uint32_t run = draw / 5 * 2 + (draw % 5 >= 2);
         return Variation{
             .firstVertex = static_cast<uint8_t>(draw % 4), .indexed = true, .otherMesh = draw >= 16 && run % 2 == 1};
       }}};
  // A device without direct multi-draws reads the ranges from a buffer. The back-end holds its device as const.
  gfx::DeviceFeatures& features = const_cast<gfx::Device&>(gfx::Backend::Get()->device).LowerFeatures();
  const bool hasDirect = features.multiDraw.multiDraw;
  for (const bool direct : {true, false}) {
    features.multiDraw.multiDraw = direct && hasDirect;
    for (const auto& [name, vary] : cases) {
      for (const bool apart : {false, true}) {
        const handletd<vTexture> target = MakeTarget();
        DrawAll(vary, apart, MakeFrameBuffer({target}));
        EXPECT_EQ(ReadTexture(target, kPixels), Expected(vary, 0)) << name
                                                                   << (apart    ? ", apart"
                                                                       : direct ? ", merged"
                                                                                : ", merged by indirect draws");
      }
    }
  }
  features.multiDraw.multiDraw = hasDirect;
}

TEST_F(MergedDrawTest, DrawsOfDifferentMaterialsMergeAndBothStagesReadEachDrawsOwn) {
  const std::pair<const char*, Vary> cases[] = {
      {"one range", [](uint32_t draw) { return Variation{.material = MaterialOf(draw)}; }},
      {"indexed ranges of every size", [](uint32_t draw) {
         return Variation{.material = MaterialOf(draw),
                          .firstVertex = static_cast<uint8_t>(draw % 4),
                          .indexed = true,
                          .large = draw % 3 == 0};
       }}};
  for (const auto& [name, vary] : cases) {
    const handletd<vTexture> target = MakeTarget();
    DrawAll(vary, false, MakeFrameBuffer({target}));
    EXPECT_EQ(ReadTexture(target, kPixels), Expected(vary, 0)) << name;
    // Runs of as many draws as one call takes.
    EXPECT_EQ(gfx::Backend::Get()->GetDrawCallCount(), (kDraws - 1) / gfx::BatchExecutor::kMaxRunDraws + 1) << name;
  }
}

TEST_F(MergedDrawTest, AProgramWhoseVaryingsLeaveNoLocationForTheRowDrawsDifferentMaterialsOneByOne) {
  const vk::PhysicalDeviceLimits& limits = gfx::Backend::Get()->device.GetLimits();
  const uint32_t locations = std::min(limits.maxVertexOutputComponents, limits.maxFragmentInputComponents) / 4;
  const Vary vary = [](uint32_t draw) { return Variation{.material = MaterialOf(draw)}; };
  // Beside the location of what each draw saw. Two are kept for the row and the built-in outputs.
  for (const uint32_t fill : {locations - 3, locations - 1}) {
    DeleteShaderPipeline(nullptr, std::exchange(m_program, LinkProgram({}, fill)));
    const handletd<vTexture> target = MakeTarget();
    DrawAll(vary, false, MakeFrameBuffer({target}));
    EXPECT_EQ(ReadTexture(target, kPixels), Expected(vary, 0)) << fill << " locations filled";
    EXPECT_EQ(gfx::Backend::Get()->GetDrawCallCount(), fill == locations - 1 ? kDraws : 2) << fill;
  }
}

TEST_F(MergedDrawTest, AnIndexedDrawWhoseVertexOffsetIsPastTheMeshIsDroppedAloneMergedOrNot) {
  // Each point names the vertex at the offset, past the four of the mesh for every 50th draw.
  const Vary vary = [](uint32_t draw) {
    return Variation{.indexed = true, .vertexOffset = draw % 50 == 7 ? static_cast<uint32_t>(kTags.size()) : 0};
  };
  for (const bool apart : {false, true}) {
    gfx::ForgetRefusals();  // each is told once
    m_log.Clear();
    const handletd<vTexture> target = MakeTarget();
    DrawAll(vary, apart, MakeFrameBuffer({target}));
    EXPECT_EQ(ReadTexture(target, kPixels), Expected(vary, 0)) << (apart ? "apart" : "merged");
    EXPECT_EQ(m_log.Count("its mesh has too few vertices"), 1u) << m_log.Text();
  }
}

TEST_F(MergedDrawTest, EachEyeOfAMergedDrawReadsItsOwnView) {
  const Vary same = [](uint32_t) { return Variation{}; };
  const handletd<vTexture> eyes = MakeTarget(vTextureFormat::R8G8B8A8_UNORM, 2);
  DrawAll(same, false, MakeFrameBuffer({eyes}, 2));
  DrawAll(same, false, m_frameBuffer, vStereoType::Right);
  for (const uint32_t eye : {0, 1}) EXPECT_EQ(ReadTexture(eyes, kPixels, 0, eye), Expected(same, eye));
  EXPECT_EQ(ReadTexture(m_target, kPixels), Expected(same, 1));
}

TEST_F(MergedDrawTest, ABlockThatChangesOnlyWithTheViewIsSharedAndEndsARunWhereItChanges) {
  vShaderPipeline::Desc desc;
  desc.layout.Table(BindPoint::ConstantBuffer)["PerEye"] = {
      .binding = 4, .kind = vDescriptorSet::Kind::ConstantBuffer, .isPerView = true};
  DeleteShaderPipeline(nullptr, std::exchange(m_program, LinkProgram(std::move(desc))));
  const Vary same = [](uint32_t) { return Variation{}; };
  for (const uint32_t run : {1u, 300u}) {
    m_eyeRun = run;
    const handletd<vTexture> eyes = MakeTarget(vTextureFormat::R8G8B8A8_UNORM, 2);
    DrawAll(same, false, MakeFrameBuffer({eyes}, 2));
    for (const uint32_t eye : {0, 1})
      EXPECT_EQ(ReadTexture(eyes, kPixels, 0, eye), Expected(same, eye)) << run << " draws to a block, eye " << eye;
  }
}

TEST_F(MergedDrawTest, ALongBatchRunsByKeyAndEqualKeysInTheOrderPushed) {
  const auto material = MakeBlock(0.0f);
  std::vector<Pixel> expected(kPixels, kTransparent);
  std::vector<std::pair<uint64_t, uint64_t>> lastKeys(kPixels);
  for (uint32_t draw = 0; draw < kDraws; ++draw) {
    const std::pair<uint64_t, uint64_t> key{uint64_t{draw % 3} << 60, draw % 5 * 100};
    m_key.high = key.first;
    m_key.low = key.second;
    Draw({.program = m_program, .constants = MakeConstants(draw, material), .mesh = m_points}, 1);
    if (key < lastKeys[draw % kPixels]) continue;
    lastKeys[draw % kPixels] = key;
    expected[draw % kPixels] = {NumberOf(draw, 0), 0, 0, 0};
  }
  EXPECT_EQ(ReadTexture(m_target, kPixels), expected);
}

TEST_F(MergedDrawTest, FramesThatRepeatTheLastKeysDrawTheirOwnCommands) {
  // Frames in a row push the same keys with another material each, which the batch puts where the last frame's order
  // reads them; one frame changes a key midway, twice, and one pushes fewer draws, which leaves the last pixels as they
  // were.
  struct Frame {
    uint32_t draws;
    uint32_t changed;  ///< The draw whose key differs from the others' frames.
  };
  constexpr Frame kFrames[] = {{kDraws, kDraws},     {kDraws, kDraws},       {kDraws, kDraws}, {kDraws, kDraws / 2},
                               {kDraws, kDraws / 2}, {kDraws - 300, kDraws}, {kDraws, kDraws}, {kDraws, kDraws}};
  std::vector<Pixel> expected(kPixels, kTransparent);
  for (uint32_t frame = 0; frame < std::size(kFrames); ++frame) {
    SCOPED_TRACE(frame);
    const auto tag = static_cast<uint8_t>(frame + 1);
    const auto material = MakeBlock(static_cast<float>(tag));
    std::vector<std::pair<uint64_t, uint64_t>> lastKeys(kPixels);
    for (uint32_t draw = 0; draw < kFrames[frame].draws; ++draw) {
      const std::pair<uint64_t, uint64_t> key{uint64_t{draw % 3} << 60,
                                              draw % 5 * 100 + (draw == kFrames[frame].changed ? 1 : 0)};
      m_key.high = key.first;
      m_key.low = key.second;
      Draw({.program = m_program, .constants = MakeConstants(draw, material), .mesh = m_points}, 1);
      if (key < lastKeys[draw % kPixels]) continue;
      lastKeys[draw % kPixels] = key;
      expected[draw % kPixels] = {NumberOf(draw, 0), 0, tag, tag};
    }
    EXPECT_EQ(ReadTexture(m_target, kPixels), expected);
  }
}

}  // namespace
}  // namespace test
