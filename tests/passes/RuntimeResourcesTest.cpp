/*
 * Runs whole frames to check how pass resources behave on the GPU: how they follow resizes, views,
 * files and host textures, and when their objects are freed. Tests describe passes and targets as
 * JSON, render, and judge by the colours that come out. Passes are switched on and off through the
 * skip mask, where bit 0 stops those with SkipFlag 1 and bit 1 those with SkipFlag 2. CountObjects
 * waits until idle objects are gone, so that two of its counts can be compared to find leaks.
 */
#include "PassTest.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "kernel/vFormat.h"
#include "passes/vPassResourceManager.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;
using testing::HasSubstr;

class RuntimeResourcesTest : public PassTest {
 protected:
  /// Once the frames in flight have let go of theirs.
  uint32_t CountObjects() {
    // Ten frames are also longer than an unused temporary is kept, so such temporaries do not show
    // in the count.
    for (int frame = 0; frame < 10; ++frame) RunFrame();
    vGraphicsCore::Commit(0, true);
    vGraphicsCore::FlushAndRefreshMemory();
    return vBackendManager::GetStatistics().objects;
  }

  static std::string View(const std::string& name, const std::string& viewed,
                          const std::string& keys = R"("Depth": 1)") {
    return Target(name, R"("TextureView": true, "ViewOf": ")" + viewed + "\", " + keys);
  }
};

TEST_F(RuntimeResourcesTest, UpdateSwapsTheDescriptionWithoutLeaking) {
  const auto describe = [](Pixel color) {
    return DescribePasses({Clear("Color", color), Show("Color")}, Target("Color"));
  };
  vPassSystemRuntime& runtime = *m_request.passSystemRuntime;
  // The baseline is taken with a description of the same shape as those in the loop, so that a
  // higher count at the end can only come from objects left behind.
  runtime.Update(describe(kBlue), m_renderBuffer);
  const uint32_t objects = CountObjects();

  for (int frame = 0; frame < 100; ++frame) {
    // Neighbouring frames have different colours, so a frame still drawn with the previous
    // description fails at once.
    const Pixel color = frame % 2 ? kRed : kGreen;
    runtime.Update(describe(color), m_renderBuffer);
    ASSERT_TRUE(Render().IsFilledWith(color)) << frame;
  }
  EXPECT_EQ(CountObjects(), objects);

  runtime.Update(describe(kYellow), MakeRenderBuffer(16, 8));
  // 16 by 8 gives 128 pixels, which shows that the new buffer's size was taken over along with the
  // new description.
  EXPECT_EQ(Render().Count(kYellow), 16u * 8);
}

TEST_F(RuntimeResourcesTest, HalfSizeTargetsOfEveryContextFollowAResize) {
  const char* const kContexts[] = {"PassSystemRuntimePersistent", "BackBufferPersistent", "BackBufferTemporary",
                                   "SharedTemporary"};
  // "Fixed" is cleared in the first frame only. Its size does not depend on the back buffer, so
  // the resize must keep its contents, and blue is still expected at the end.
  std::vector<std::string> passes = {Clear("Fixed", kBlue, R"("SkipFlag": 1)"), Clear("BackBuffer", kRed)};
  std::string resources = Target("Fixed", R"("SizeMode": "FixedSize", "Width": 4, "Height": 4)");
  for (const char* context : kContexts) {
    resources += "," + Target(context, ZUN::Format(R"("Context": "%s", "Width": 0.5, "Height": 0.5)", context));
    passes.push_back(
        Pass("RenderFullscreen", ZUN::Format(R"("RenderTargets": ["%s"], "MaterialName": "Fill")", context)));
  }
  SetPasses(passes, resources);
  RunFrame();

  vPassResourceManager::ResizeRenderBuffer(m_renderBuffer, 96, 40);
  m_options.skipMask.set(0);
  EXPECT_EQ(Render().Count(kRed), 96u * 40);
  for (const char* context : kContexts) {
    const Picture target = ReadTarget(context);
    // Half of 96 by 40. The targets must be white all over, so the drawn area has to follow the
    // new size as well.
    EXPECT_EQ(target.Width(), 48u) << context;
    EXPECT_EQ(target.Height(), 20u) << context;
    EXPECT_TRUE(target.IsFilledWith(kWhite)) << context;
  }
  EXPECT_TRUE(ReadTarget("Fixed").IsFilledWith(kBlue));
}

TEST_F(RuntimeResourcesTest, AnIdleTemporaryGivesItsObjectsBack) {
  SetPasses({Pass("RenderSceneGraph", R"("RenderTargets": ["Scratch"], "ClearColor": [1, 0, 0, 1], "SkipFlag": 1)")},
            Target("Scratch", R"("Context": "SharedTemporary")"));
  m_options.skipMask.set(0);
  // The pass is skipped from the start, so this counts the state before "Scratch" was ever drawn
  // to. The same number must come back after it has been used and left idle.
  const uint32_t idle = CountObjects();
  m_options.skipMask.reset();
  EXPECT_GT(CountObjects(), idle);
  m_options.skipMask.set(0);
  EXPECT_EQ(CountObjects(), idle);
}

TEST_F(RuntimeResourcesTest, AViewShowsTheMipOrSliceThatAPassWrote) {
  const std::string resources = Target("Base", R"("MipLevels": 2, "Depth": 2)") + "," +
                                View("Mip", "Base", R"("ViewFirstMip": 1)") + "," +
                                View("Slice", "Base", R"("ViewFirstSlice": 1)");
  // Paints one mip or one slice by clearing it, with the keys choosing which.
  const auto paint = [](Pixel color, const char* keys) {
    return Pass("RenderSceneGraph", R"("RenderTargets": ["Base"], "ClearColor": )" + ToJson(color) + ", " + keys);
  };
  for (const auto& [view, expected] : {std::pair{"Mip", kGreen}, {"Slice", kBlue}}) {
    // The base is red, mip 1 turns green and slice 1 blue, so a view of the wrong part shows the
    // wrong colour.
    SetPasses({Clear("Base", kRed, R"("Slice": -1)"), paint(kGreen, R"("RenderTargetMipSlice": 1)"),
               paint(kBlue, R"("RenderTargetSlices": [1])"), Show(view)},
              resources);
    EXPECT_TRUE(Render().IsFilledWith(expected)) << view;
  }
}

TEST_F(RuntimeResourcesTest, AViewKeepsATemporaryAliveAndFollowsItToANewTexture) {
  // "View" is shown between the two clears of its base. Blue is therefore written too late for the
  // frame that writes it and appears in the next.
  SetPasses({Clear("Base", kGreen, R"("SkipFlag": 1)"), Show("View"), Clear("Base", kBlue, R"("SkipFlag": 2)")},
            Target("Base", R"("Context": "SharedTemporary")") + "," + View("View", "Base"));
  m_options.skipMask = 0b10;
  EXPECT_TRUE(Render().IsFilledWith(kGreen));

  // Neither clear runs now, so for ten frames, longer than an idle temporary lasts, the view is
  // the only user of the base.
  m_options.skipMask = 0b11;
  for (int frame = 0; frame < 10; ++frame) RunFrame();
  m_options.skipMask = 0b01;
  // This frame still shows the kept green and then clears the base to blue, which the next frame
  // shows.
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  EXPECT_TRUE(Render().IsFilledWith(kBlue));

  // The resize gives the base a new texture. Green appears only if the view has moved on to it.
  vPassResourceManager::ResizeRenderBuffer(m_renderBuffer, 32, 32);
  m_options.skipMask = 0b10;
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
}

TEST_F(RuntimeResourcesTest, CyclesAreLoggedByNameAndTheFrameGoesOn) {
  // The clear of the back buffer comes last, so green shows that the failing passes before it did
  // not end the frame.
  SetPasses({Clear("Ouroboros", kRed), Clear("Chicken", kRed), Clear("BackBuffer", kGreen)},
            View("Ouroboros", "Ouroboros") + "," + Target("Chicken", R"("SizeReference": "Egg")") + "," +
                Target("Egg", R"("SizeReference": "Chicken")"));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  const std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr("resource Ouroboros is a view of itself"));
  EXPECT_THAT(log, HasSubstr("the size of resource Chicken depends on itself"));
}

TEST_F(RuntimeResourcesTest, TiledBuffersRoundToNearestAndRefuseImpossibleSizes) {
  const auto buffer = [](const char* name, uint32_t tile, uint32_t stride) {
    return ZUN::Format(
        R"({"Name": "%s", "Type": "UnorderedBuffer", "TileWidth": %u, "TileHeight": 16, "StructureByteStride": %u})",
        name, tile, stride);
  };
  const auto fill = [](const char* name) {
    return Pass("ClearBuffer", ZUN::Format(R"("Buffer": "%s", "Value": 1, "Offset": -1)", name));
  };
  // A tile width of 0 cannot be divided by. "Wraps" has 64 by 64 elements of 2^20 + 1 bytes,
  // together 2^32 + 4096, which would shrink to 4096 in 32 bits and give a far too small buffer.
  // Both must be refused and logged.
  SetPasses({fill("Tiled"), fill("NoTile"), fill("Wraps")},
            buffer("Tiled", 24, 4) + "," + buffer("NoTile", 0, 4) + "," + buffer("Wraps", 16, (1 << 20) + 1));
  RunFrame();

  // The width grows to 72 and the height stays at 64, four tiles of 16. With a stride of 4 bytes
  // each element is one word.
  constexpr uint32_t kWords = 3 * 24 * kSize;  // 64 / 24 rounds to 3 tiles
  EXPECT_THAT(ReadWords("Tiled", kWords), testing::Each(1));
  EXPECT_FALSE(Resource("NoTile")->GetBuffer());
  EXPECT_FALSE(Resource("Wraps")->GetBuffer());
  const std::string log = TakeLog();
  EXPECT_THAT(log, HasSubstr("resource NoTile"));
  EXPECT_THAT(log, HasSubstr("resource Wraps"));
}

TEST_F(RuntimeResourcesTest, ATextureComesFromItsFile) {
  SetPasses({PaintQuadrants("BackBuffer")});
  // The picture is made by the test itself and stored with an extension, while the resource names
  // the file without one.
  std::filesystem::copy_file(Render().Save("pass-texture"), m_files.Path() / "Quadrants.png");

  // The black clear wipes the painted quadrants, so the colours below can only come from the file.
  SetPasses({Clear("BackBuffer", kBlack), Show("Picture")},
            R"({"Name": "Picture", "Type": "Texture", "File": "Quadrants"})");
  EXPECT_THAT(Quadrants(Render()), ElementsAre(kRed, kGreen, kBlue, kYellow));
}

TEST_F(RuntimeResourcesTest, ARenderBufferRendersIntoTheHostsTexturesAndLeavesThemAlive) {
  const Texture array = vTextureResource::CreateInstance(
      {.width = kSize, .height = kSize, .depth = 2, .format = vTextureFormat::R8G8B8A8_UNORM});
  const auto renderInto = [&](handletd<vTexture> texture, uint32_t slice, Pixel color) {
    vPassResourceManager::ChangeRenderBufferTargets(m_renderBuffer, texture, slice, {}, 0);
    SetPasses({Clear("BackBuffer", color)});
    return Render();
  };
  EXPECT_TRUE(renderInto(array->GetTexHandle(), 0, kRed).IsFilledWith(kRed));
  EXPECT_TRUE(renderInto(array->GetTexHandle(), 1, kGreen).IsFilledWith(kGreen));
  // An empty handle gives the render buffer its own target back. Blue must not reach the array,
  // whose slices are checked next.
  EXPECT_TRUE(renderInto({}, 0, kBlue).IsFilledWith(kBlue));

  for (const auto& [slice, expected] : {std::pair{0u, kRed}, {1u, kGreen}}) {
    handletd<vRenderBuffer> onSlice;
    vPassResourceManager::CreateRenderBuffer({.width = 1, .height = 1}, array->GetTexHandle(), slice, {}, 0, &onSlice);
    // The buffer starts as 1 by 1 over a larger texture, so the resize must adopt the new size
    // without replacing or clearing the host's texture. The second round also shows that deleting
    // the first buffer left the array alive.
    vPassResourceManager::ResizeRenderBuffer(onSlice, kSize, kSize);
    EXPECT_TRUE(Read(onSlice).IsFilledWith(expected));
    vPassResourceManager::DeleteRenderBuffer(onSlice);
  }
}

}  // namespace

// The depth of what was drawn, 0 at the near end of the view and 1 at the far end, which the clear value 1 stands for.
TEST_F(RuntimeResourcesTest, ASampledDepthTargetGivesItsDepthInRed) {
  AddQuad(FlatMaterial(kGreen), {.right = 0, .z = 0.5});
  AddQuad(FlatMaterial(kGreen), {.left = 0, .bottom = 0, .z = -0.5});
  SetPasses({Pass("RenderSceneGraph", R"("Filters": ["A"], "RenderTargets": ["Color"], "DepthStencilTarget": "Z",
                                        "ClearZ": 1)"),
             Show("Z")},
            Target("Color") + "," + Target("Z", R"("Format": "D32_FLOAT")"));
  const Picture picture = Render();
  // The view spans z from 1 at the near end to -1 at the far end. So z = 0.5 has depth 0.25, or 64
  // of 255, and z = -0.5 has 0.75, or 191. The lower right was not drawn and keeps the clear
  // value.
  EXPECT_EQ(picture.AtClip(-0.5, 0), (Pixel{64, 0, 0, 255}));
  EXPECT_EQ(picture.AtClip(0.5, 0.5), (Pixel{191, 0, 0, 255}));
  EXPECT_EQ(picture.AtClip(0.5, -0.5), (Pixel{255, 0, 0, 255}));
}
