/*
 * Shaders here copy what they find in uniform blocks into a buffer or a colour target, and the
 * tests read that back to learn which bytes reached them. A block is made from a value or by size,
 * joins a block set under its binding number, and the draw or dispatch names the set. Blocks last
 * for a frame unless made persistent, so the order of making, drawing, committing and releasing
 * decides what a handle still stands for. Reading a pixel back carries out the pending work, and
 * the reuse of released blocks depends on that.
 */
#include <gmock/gmock.h>

#include <set>

#include "graphics/ProgramFixture.h"

namespace test {
namespace {

using namespace vGraphicsCore;
using testing::ElementsAre;
using ConstantsTest = ProgramFixture;

// Does not declare `color`: Fill takes it as it is, while a stage linked by hand needs the
// declaration put in front.
constexpr const char* kTint = "layout(std140, binding = 3) uniform Tint { vec4 tint; }; void main() { color = tint; }";

TEST_F(ConstantsTest, BlocksKeepTheirStd140LayoutHoweverTheyAreRead) {
  struct Block {
    Vec4 floats[2];  // each element of a float array takes 16 bytes
    Vec4 light;
    Vec4 rows[2];
    alignas(16) double wide;
    uint32_t flag;
  };
  // By std140 the floats start at bytes 0 and 16, the light at 32, the rows at 48 and 64, the
  // double at 80 and the flag at 88. The struct must keep these offsets in step with the block in
  // the shader.
  const Block block{{{1}, {2}}, {3, 4, 5, 6}, {{7, 8}, {9, 10}}, 11, 1};
  const Program program = Link({{Stage::Compute, R"(
      struct Light { vec3 direction; float power; };
      layout(std140, binding = 15) uniform Anonymous { float floats[2]; Light light; layout(row_major) mat2 m; double wide; bool flag; };
      layout(std140, binding = 0) uniform Named { int index; } named;
      layout(std140, binding = 1) uniform Unbound { float zero; };
      layout(std430, binding = 0) buffer Results { float results[]; };
      float Power(Light copy) { return copy.power + named.index; }
      void main() {
        float all[2] = floats;
        results[0] = floats[named.index]; results[1] = all[0]; results[2] = Power(light); results[3] = m[1][0];
        results[4] = flag ? float(wide) : 0.0; results[5] = zero;
      })"}});
  // Starts at -1, so that the 0 expected from the unbound block cannot be a result that was never
  // written.
  const handletd<vBuffer> results = MakeBuffer(std::vector<float>(6, -1));
  Dispatch({.program = program,
            .material = MakeSet({{Kind::UnorderedBuffer, 0, results.value}}),
            .constants = MakeBlockSet({{0, MakeBlock(1, true)}, {15, MakeBlock(block)}})});
  // With named.index = 1: floats[1] is 2, all[0] is 1, power 6 + 1 is 7, and m[1][0], column 1 of
  // the first row, is 8. The set flag lets the double 11 through.
  EXPECT_THAT(ReadBuffer<float>(results, 6), ElementsAre(2, 1, 7, 8, 11, 0));
}

TEST_F(ConstantsTest, EveryDrawOfAFrameReadsItsOwnBlocks) {
  const Program program = Link({{Stage::Vertex, R"(
      layout(std140, binding = 1) uniform Place { vec2 at; };
      void main() { gl_Position = vec4(at, 0, 1); })"},
                                {Stage::Fragment, std::string("out vec4 color;") + kTint}});
  handletd<vRstMesh> points;
  CreateMesh(nullptr, {.topology = vGeometryTopology::Points}, &points);

  // Enough frames for the memory to come round, and enough blocks to fill several chunks.
  std::set<uint32_t> offsets;
  constexpr uint32_t kFrames = 12, kDraws = 1024;
  for (uint32_t frame = 0; frame < kFrames; ++frame) {
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      const uint32_t pixel = draw % (kSize * kSize);
      const auto place = MakeBlock(PixelCentre(pixel));
      // Pixel number and frame are spelled out in the colour: pixel 300 gives red 300 % 256 = 44
      // and blue 300 / 256 = 1, an integer division before the float one. A draw that read
      // another's block would show a wrong number.
      const auto tint = MakeBlock(Vec4{pixel % 256 / 255.0f, frame / 255.0f, pixel / 256 / 255.0f, 1});
      offsets.insert(vConstantsBlock::GetOffset(tint));
      Draw({.program = program, .constants = MakeBlockSet({{1, place}, {3, tint}}), .mesh = points}, 1);
    }
    Commit(frame, false);
  }
  const std::vector<Pixel> pixels = ReadTexture(m_target, kSize * kSize);
  for (size_t pixel = 0; pixel < pixels.size(); ++pixel) {
    const Pixel drawn{static_cast<uint8_t>(pixel % 256), kFrames - 1, static_cast<uint8_t>(pixel / 256), 255};
    EXPECT_EQ(pixels[pixel], pixel < kDraws ? drawn : kTransparent) << pixel;
  }
  // Without reuse the 12 frames would take 12 * 1024 = 12288 different offsets for their tints;
  // the limit is 3072, three frames' worth.
  EXPECT_LE(offsets.size(), 3 * kDraws) << "per-frame blocks are recycled";
}

TEST_F(ConstantsTest, PersistentBlocksLastUntilReleasedAndAreNotReusedTooEarly) {
  const Program program = Fill(kTint);
  const auto red = MakeBlock(Vec4{1, 0, 0, 1}, true);
  EXPECT_TRUE(vConstantsBlock::IsPersistent(red));
  EXPECT_EQ(vConstantsBlock::GetSize(red), 16u);
  for (int frame = 0; frame < 4; ++frame) {
    MakeBlock(Vec4{});
    Commit(0, true);
  }
  EXPECT_EQ(ReadBuffer<Vec4>(GetCBHandle(), 1, vConstantsBlock::GetOffset(red))[0], (Vec4{1, 0, 0, 1}));

  Draw({.program = program, .constants = MakeBlockSet({{3, red}})});
  const auto perFrame = MakeBlock(Vec4{});
  vConstantsBlockSet::Desc held{.blocks = {red, perFrame}};
  // Empties the handle of the persistent block it releases and leaves the per-frame one in place.
  ReleasePersistentConstantsBlockHandles(0, held);
  EXPECT_FALSE(held.blocks[0]);
  EXPECT_EQ(held.blocks[1], perFrame);
  const vConstantsBlock::PersistentBlock again = vConstantsBlock::ToPersistentBlock(red);
  // Releases the same block a second time. Were it listed as free twice, two later blocks would
  // share its memory.
  ReleasePersistentConstantsBlocks(0, &again, 1);
  // The draw that reads red is still pending, so its memory may not be handed out yet; the pixel
  // read next completes that draw.
  EXPECT_NE(MakeBlock(Vec4{}, true), red);
  EXPECT_EQ(Middle(m_target), kRed);

  EXPECT_EQ(MakeBlock(Vec4{}, true), red);
  EXPECT_NE(MakeBlock(Vec4{}, true), red) << "the second release was ignored";
}

TEST_F(ConstantsTest, BadSizesAndStaleSetsAreHarmless) {
  for (const uint32_t size : {0u, vConstantsBlock::kMaxSize + 1}) {
    // Starts out as a handle that is not empty, so the check shows that a refused creation clears
    // it.
    vConstantsBlock::Handle block(1);
    CreateConstantsBlock(nullptr, {size}, 0, &block);
    EXPECT_FALSE(block);
    EXPECT_EQ(MapConstantsBlock(nullptr, block, 0, 0), nullptr);
  }
  const Program program = Fill(kTint);
  const auto stale = MakeBlockSet({{3, MakeBlock(Vec4{1, 1, 1, 1})}});
  EXPECT_EQ(Shade({.program = program, .constants = stale}), kWhite);
  // A newer set with red contents: the stale handle must show neither this red nor its own former
  // white.
  MakeBlockSet({{3, MakeBlock(Vec4{1, 0, 0, 1})}});
  EXPECT_EQ(Shade({.program = program, .constants = stale}), kTransparent);
}

TEST_F(ConstantsTest, EachEyeReadsItsOwnViewWhichAnUpdaterMayWriteAtTheCommit) {
  // Holds a reference to the level, not a copy, so the variable has to outlive the last update.
  struct Updater : vConstantBufferUpdater {
    explicit Updater(const float& level) : level(level) {}
    void Update(void* destination, uint32_t, uint32_t view) override {
      *static_cast<Vec4*>(destination) = view == 0 ? Vec4{level, 0, 0, 0} : Vec4{0, level, 0, 0};
    }
    const float& level;
  };
  const Program program = Fill(R"(
      layout(std140, binding = 0) uniform PerEye { vec4 tint; }; layout(std140, binding = 1) uniform Shared { vec4 both; };
      void main() { color = tint + both; })");
  float level = 0;
  const auto makeConstants = [&] {
    vConstantsBlock::Handle perEye;
    CreateConstantsBlock(nullptr, {.size = 300, .perView = true}, 0, &perEye);
    RegisterConstantsBlockUpdate(nullptr, perEye, 0, std::make_unique<Updater>(level));
    return MakeBlockSet({{0, perEye}, {1, MakeBlock(Vec4{0, 0, 0, 1})}});
  };

  const handletd<vTexture> eyes = MakeTarget(vTextureFormat::R8G8B8A8_UNORM, 2);
  Draw({.program = program, .constants = makeConstants(), .frameBuffer = MakeFrameBuffer({eyes}, 2)});
  // Changed after the draw is recorded. Red and green can only appear if the updater runs later
  // than this; at level 0 both eyes would be black.
  level = 1;
  EXPECT_EQ(Middle(eyes, 0), kRed);
  EXPECT_EQ(Middle(eyes, 1), kGreen);
  EXPECT_EQ(Shade({.program = program, .constants = makeConstants()}), kRed);
  EXPECT_EQ(Shade({.program = program, .constants = makeConstants(), .eye = vStereoType::Right}), kGreen);
}

}  // namespace
}  // namespace test
