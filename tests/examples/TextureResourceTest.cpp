/*
 * Loads texture files through the resource system and creates textures directly, then reads them
 * back by sampling them in a shader. The fixture builds on MeshTest, which supplies the sampling,
 * the resources, the temporary files and the log. One half of the tests follows a file's texels to
 * the screen; the other follows a texture's lifetime through Clone, Generate and failed creation.
 * Finish comes before a fetch wherever a deletion might still be pending.
 */
#include <gmock/gmock.h>

#include "core/vTextureResource.h"
#include "examples/TextureFiles.h"
#include "graphics/vSparseTextureManager.h"
#include "support/MeshTest.h"
#include "support/Paths.h"

namespace {

using namespace test;
using namespace test::pixels;
using Texture = ZUN::vSmartPtr<vTextureResource>;

constexpr vTexture::ResourceDesc kOneTexel{.width = 1, .height = 1, .format = vTextureFormat::R8G8B8A8_UNORM};

// The transfer holds one level of one colour, four bytes a texel. The count has to match the
// texture: 256 * 256 for the large ones.
vTexture::TransferDesc Fill(Pixel color, size_t texels = 1) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < texels; ++i) bytes.insert(bytes.end(), {color.r, color.g, color.b, color.a});
  return {.data = vDataBlob(std::move(bytes))};
}

class TextureResource : public MeshTest {
 protected:
  // The file is written with its extension but asked for without it, so the resource system has to
  // find the extension itself. A damaged file may give the default resource instead of null.
  Texture Load(const char* name, const char* extension, const std::vector<uint8_t>& bytes) {
    m_files.Write(std::string(name) + extension, std::string(bytes.begin(), bytes.end()));
    return static_cast<vTextureResource*>(Resources().Get("Texture", name));
  }

  Pixel Fetch(handletd<vTexture> texture) { return Sample(texture, "sampler2D", "texelFetch(tex, ivec2(0), 0)"); }
};

TEST_F(TextureResource, FilesSampleAsTheyWereStored) {
  // Two blocks of one colour each, red for the top level and blue for the next.
  const DDS compressed{.width = 4, .height = 4, .mips = 2, .fourCC = "DXT1"};
  // A DXT1 block starts with two 16-bit colours, low byte first: 0xF800 is pure red and 0x001F
  // pure blue. The zero indices that follow pick the first colour for each texel.
  const Texture blocks =
      Load("blocks", ".dds", compressed.Encode({0, 0xF8, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(blocks);
  EXPECT_EQ(Fetch(blocks->GetTexHandle()), kRed);
  EXPECT_EQ(Sample(blocks->GetTexHandle(), "sampler2D", "texelFetch(tex, ivec2(0), 1)"), kBlue);

  // Every face has five texels in two levels, and each byte holds the number of its texel.
  std::vector<uint8_t> faces;
  for (uint8_t texel = 0; texel < 30; ++texel) faces.insert(faces.end(), 4, texel);
  const Texture cube = Load("cube", ".dds", DDS{.width = 2, .height = 2, .mips = 2, .caps2 = DDS::kCube}.Encode(faces));
  ASSERT_TRUE(cube);
  // The direction -y picks the fourth face, whose texels are 15 to 19. Its second level is the
  // last of them: 3 * 5 + 4 = 19.
  EXPECT_EQ(Sample(cube->GetTexHandle(), "samplerCube", "textureLod(tex, vec3(0, -1, 0), 1)"), (Pixel{19, 19, 19, 19}));

  // With no mask for alpha, the fourth byte, 7, must not come out as the texel's alpha. The masks
  // also put blue first.
  const Texture opaque = Load("opaque", ".dds", DDS{.masks = {0xFF0000, 0xFF00, 0xFF, 0}}.Encode({255, 0, 0, 7}));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(Fetch(opaque->GetTexHandle()), kBlue);

  const Texture png = Load("png", ".png", EncodePNG(1, 2, PNG_FORMAT_RGB, {200, 0, 0, 0, 0, 100}));
  ASSERT_TRUE(png);
  EXPECT_EQ(Fetch(png->GetTexHandle()), (Pixel{200, 0, 0, 255}));
  // The PNG stores one level, so the second is made on loading: the mean of (200, 0, 0) and (0, 0,
  // 100) is (100, 0, 50).
  EXPECT_EQ(Sample(png->GetTexHandle(), "sampler2D", "texelFetch(tex, ivec2(0), 1)"), (Pixel{100, 0, 50, 255}));

  // The header promises two blocks and one byte follows, so the load falls back to the default,
  // which is the PNG from above.
  Resources().RegisterDefaultResource("Texture", "png");
  EXPECT_EQ(Load("cut", ".dds", compressed.Encode({0})), png);
  EXPECT_TRUE(m_log.Contains("cut.dds is damaged"));
}

TEST_F(TextureResource, TheFontAtlasHoldsCoverageInAlpha) {
  Resources().RegisterPath("Texture", (DataDir() / "textures/").c_str());
  const Texture atlas = static_cast<vTextureResource*>(Resources().Get("Texture", "fontAtlas.dds"));
  ASSERT_TRUE(atlas);
  const auto coverage = [&](char code) {
    // The atlas has 16 characters a row in cells of 64 texels. 'I' is 73, so column 9 and row 4,
    // and the texel read is (580, 288): near the cell's left edge, at half its height.
    const std::string cell = "ivec2(" + std::to_string(code % 16) + ", " + std::to_string(code / 16) + ")";
    return Sample(atlas->GetTexHandle(), "sampler2D", "texelFetch(tex, 64 * " + cell + " + ivec2(4, 32), 0)").a;
  };
  EXPECT_EQ(coverage('I'), 255);
  EXPECT_EQ(coverage(' '), 0);
}

TEST_F(TextureResource, OnlyTheObjectThatMadeATextureDeletesIt) {
  const vTexture::ResourceDesc large{.width = 256, .height = 256, .format = kOneTexel.format};
  vTexture::ResourceDesc sparse = large;
  sparse.sparse = true;
  // The same steps run for textures made in different ways. The sparse one joins in just where its
  // manager exists.
  std::vector<std::function<Texture()>> factories = {
      [&] { return vTextureResource::CreateInstance(large); },
      [&] {
        return vTextureResource::CreateInstance(vInteropTexture::Desc{256, 256, large.format});
      }};
  if (vSparseTextureManager::GetInstance())
    factories.push_back([&] { return vTextureResource::CreateInstance(sparse); });

  for (const auto& create : factories) {
    Texture source = create();
    ASSERT_TRUE(source);
    const handletd<vTexture> handle = source->GetTexHandle();
    EXPECT_TRUE(source->Update(Fill(kRed, 256 * 256), nullptr));
    // The clone shares the handle and dies at the end of this statement. Its death must not take
    // the texture from the source.
    EXPECT_EQ(Texture(source->Clone())->GetTexHandle(), handle);
    Finish();
    EXPECT_EQ(Fetch(handle), kRed) << "after a clone has died";

    Texture clone = source->Clone();
    // The source now has a new texture, while the clone still shows the old one under the old
    // handle.
    source->Generate(large, Fill(kGreen, 256 * 256), nullptr);
    Finish();
    EXPECT_EQ(Fetch(source->GetTexHandle()), kGreen);
    EXPECT_EQ(Fetch(handle), kRed) << "while a clone shows the texture that its source replaced";
    source = nullptr;
    // The clone gets a texture of its own as well, yet the first one must stay alive for as long
    // as the clone does.
    clone->Generate(sparse, Fill(kBlue, 256 * 256), nullptr);
    const handletd<vTexture> generated = clone->GetTexHandle();
    EXPECT_EQ(Fetch(generated), kBlue);
    EXPECT_EQ(Fetch(handle), kRed) << "while a clone keeps it";

    // With the last object gone, both textures have to go too, so neither handle may still give
    // its colour.
    clone = nullptr;
    Finish();
    EXPECT_NE(Fetch(handle), kRed);
    EXPECT_NE(Fetch(generated), kBlue);
  }
}

TEST_F(TextureResource, GenerateReplacesTheCompressionAndAFailureLeavesNoTexture) {
  const Texture texture =
      vTextureResource::CreateInstance({.width = 4, .height = 4, .format = vTextureFormat::BC6H_UFLOAT}, {});
  ASSERT_TRUE(texture);
  EXPECT_TRUE(texture->IsBC6H() && !texture->IsBC5() && !texture->IsBC7());
  // The alias is set so that the check after Generate can show that it is dropped with the old
  // texture.
  texture->SetAlias(vTextureResource::CreateInstance(kOneTexel));

  texture->Generate(kOneTexel, Fill(kBlue), nullptr);
  EXPECT_FALSE(texture->IsBC6H());
  EXPECT_EQ(texture->GetAlias(), nullptr);

  // An empty description cannot make a texture. The object stays, but has nothing left that Update
  // could fill.
  texture->Generate({}, {}, nullptr);
  EXPECT_TRUE(m_log.Contains("vTextureResource Generate failed"));
  EXPECT_FALSE(texture->Update(Fill(kRed), nullptr));

  EXPECT_EQ(vTextureResource::CreateInstance(vTexture::ResourceDesc()), nullptr);
  EXPECT_EQ(vTextureResource::CreateInstance(vInteropTexture::Desc{1, 1, kOneTexel.format, true}), nullptr);
  // The two failed creations return null and log one message each; the failed Generate above has a
  // message of its own and is not counted.
  EXPECT_EQ(m_log.Count("vTextureResource creation failed"), 2u);
}

}  // namespace
