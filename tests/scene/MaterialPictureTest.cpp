/*
 * Renders small scenes and compares pixels, to check what a material's techniques, colours,
 * textures, samplers and file contents do to the picture. A test writes the effect "probe" or
 * takes a ready material, sets parameters, adds quads and renders; the colours are chosen so that
 * a wrong binding or state gives a different pixel. Scene and passes persist between renders, so a
 * test can change one thing and render again. Two tests go further: one looks for growth in the
 * backend over many frames, and one changes a material in the middle of a frame.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "core/vResourceManager.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "shaders/vShaderBuilder.h"
#include "support/EffectFiles.h"
#include "support/EngineTest.h"

namespace {

using namespace test;
using namespace test::fx;
using namespace test::pixels;

// 128 / 255 is about 0.502, which the sRGB curve decodes to about 0.216, and 0.216 * 255 is about
// 55.
constexpr uint8_t kHalf = 128;
constexpr uint8_t kDecodedHalf = 55;

/// How far into the constants buffer some new persistent blocks reach, which grows when blocks leak.
uint32_t ProbeConstantsExtent() {
  vConstantsBlockSet::Desc probes;
  uint32_t extent = 0;
  for (vConstantsBlock::Handle& block : probes.blocks) {
    vGraphicsCore::CreateConstantsBlock(nullptr, {.size = 16, .persistent = true}, 0, &block);
    // The largest offset counts, not the last one, since a new block can fill a hole that an
    // earlier release left.
    extent = std::max(extent, vConstantsBlock::GetOffset(block));
  }
  // One bit per slot marks a block as held, so four slots would give 0b1111. The release then
  // returns the probes, which would otherwise add to the growth being measured.
  probes.mask = (1u << vConstantsBlockSet::kSlotCount) - 1;
  vGraphicsCore::ReleasePersistentConstantsBlockHandles(0, probes);
  return extent;
}

class MaterialPictureTest : public EngineTest {
 protected:
  /// A new material of the effect "probe", which outputs that expression.
  Material MakeProbe(const std::string& content, const std::string& color) {
    fx::WriteEffect(m_files, "probe", content, color);
    return MakeMaterial("probe");
  }

  Pixel RenderIn(const std::string& colorMode) {
    SetPasses({ScenePass(R"("Filters": ["A"], "ColorMode": ")" + colorMode + '"')});
    return Render().Centre();
  }
};

TEST_F(MaterialPictureTest, ADottedTechniqueOverridesTheStatesThatAreNotProtected) {
  const auto pass = [](const char* name, const std::string& rasterizer, const std::string& blend = "") {
    return Technique(name, "probe", Element("RASTERIZER_STATE", rasterizer) + Element("BLEND_STATE", blend));
  };
  const std::string additive = Element("ID", "0") + Element("BLEND_ENABLE", "true") +
                               Element("COLOR_SRC_BLEND", "One") + Element("COLOR_DST_BLEND", "One");
  const Material material =
      MakeProbe(Named("RAST_STATE_GROUP", "Hidden", Element("CULL_MODE", "Front")) +
                    Named("RAST_STATE_GROUP", "Locked", R"(<CULL_MODE protected="1">Front</CULL_MODE>)") +
                    Named("RAST_STATE_GROUP", "Shown", Element("CULL_MODE", "None")) +
                    Named("BLEND_STATE_GROUP", "Plain", Element("TARGET", Element("ID", "0"))) +
                    Named("BLEND_STATE_GROUP", "Add", Element("TARGET", additive)) + Technique("Stateless", "probe") +
                    pass("A", "Hidden", "Plain") + pass("P", "Locked") + pass("B", "Shown", "Add") +
                    Named("TECHNIQUE", "A.B") + Named("TECHNIQUE", "P.B"),
                "vec4(1.0, 0.0, 0.0, 1.0)");
  SetPasses({R"({"Action": "RenderSceneGraph", "RenderTargets": ["BackBuffer"], "Filters": ["A"],
                 "ClearColor": [0, 1, 0, 1], "ClearZ": 1})"});
  AddQuad(material);

  // Without states the quad covers the green background in red. A culls it, which leaves green;
  // A.B takes the culling off and adds red to green, which gives yellow. In P.B the cull mode of P
  // is protected, so B's None has no effect and green remains.
  const std::pair<const char*, Pixel> cases[] = {{"Stateless", kRed}, {"A", kGreen}, {"A.B", kYellow}, {"P.B", kGreen}};
  for (const auto& [technique, expected] : cases) {
    material->SetTechnique(technique);
    EXPECT_EQ(Render().Centre(), expected) << technique;
  }
}

TEST_F(MaterialPictureTest, OnlyColorsAreDecodedAndOnlyInAnSRGBPass) {
  // Each channel shows one case: red a uniform declared as a colour, green a texture declared as a
  // colour, and blue a texture declared as plain values.
  const Material material =
      MakeProbe(WriteConstants(m_files, "Values", ColorUniform("grey", "float")) + fx::Texture("albedo", "color") +
                    fx::Texture("height", "value"),
                "vec4(uValues.grey, vTexture(albedo, vec2(0.5)).r, vTexture(height, vec2(0.5)).r, 1.0)");
  const Texture texture = MakeTexture({{kHalf, kHalf, kHalf}});
  material->SetParameterFloat("grey", 0.5f);
  material->SetParameterTexture("albedo", texture.Get());
  material->SetParameterTexture("height", texture.Get());
  AddQuad(material);

  EXPECT_THAT(RenderIn("SRGB"), IsAbout({kDecodedHalf, kDecodedHalf, kHalf}, 1));
  // One texture is bound both as a colour, which needs decoding, and as plain values, which must
  // stay as they are, so the colour binding reads it through an alias in the sRGB format.
  const vTextureResource* twin = texture->GetAlias();
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->GetDesc().format, vTextureFormat::R8G8B8A8_UNORM_SRGB);
  EXPECT_THAT(RenderIn("Linear"), IsAbout({kHalf, kHalf, kHalf}, 1));
  EXPECT_THAT(RenderIn("SRGB"), IsAbout({kDecodedHalf, kDecodedHalf, kHalf}, 1));
  EXPECT_EQ(texture->GetAlias(), twin) << "made once";

  // The opposite case: the texture is already in the sRGB format, so the colour binding can use it
  // directly and the value binding needs the alias.
  const uint8_t texel[] = {kHalf, kHalf, kHalf, 255};
  const Texture encoded =
      vTextureResource::CreateInstance({.width = 1, .height = 1, .format = vTextureFormat::R8G8B8A8_UNORM_SRGB},
                                       {.data = vDataBlob::View(texel, sizeof texel)});
  material->SetParameterTexture("albedo", encoded.Get());
  material->SetParameterTexture("height", encoded.Get());
  EXPECT_THAT(RenderIn("SRGB"), IsAbout({kDecodedHalf, kDecodedHalf, kHalf}, 1));
  ASSERT_TRUE(encoded->GetAlias());
  EXPECT_EQ(encoded->GetAlias()->GetDesc().format, vTextureFormat::R8G8B8A8_UNORM);
}

TEST_F(MaterialPictureTest, AReloadThatReordersEverythingGivesTheSamePicture) {
  const std::string list = fx::Texture("list", "value", Element("IS_VARIABLE_SIZE", "true"));
  const std::string color =
      "vec4(uValues.red + uValues.steps[2], vTexture(near, vec2(0.5)).g, vTexture(list[1], vec2(0.5)).b, 1.0)";
  const Material material =
      MakeProbe(WriteConstants(m_files, "Values", Uniform("red", "float") + ArrayUniform("steps", "float", 3)) +
                    fx::Texture("near") + fx::Texture("far") + list,
                color);
  const float steps[] = {0.0f, 0.0f, 0.4f};
  material->SetParameterFloat("red", 0.2f);
  material->SetParameterFloatv("steps", steps, 3);
  material->SetParameterTexture("near", MakeTexture({{0, 100, 0}}).Get());
  material->SetParameterTexture("far", MakeTexture({kWhite}).Get());
  // The null element is squeezed out, and there are fewer samplers than textures.
  material->SetParameterTextureArray("list", {MakeTexture({kWhite}), nullptr, MakeTexture({{0, 0, 200}})}, {{}});
  AddQuad(material);
  // Red is 0.2 + 0.4 = 0.6, or 153 of 255. "far" and list[0] are white, so a mixed-up binding
  // would show 255 in green or blue; list[1] is the third element given, as the null takes no
  // place.
  const Pixel expected{153, 100, 200};
  EXPECT_THAT(Render().Centre(), IsAbout(expected, 1));

  // Just the written file matters here, as the effect written next names the block itself. "red"
  // moves from the first place to the last, and "inserted" with its ones now stands where "red"
  // was.
  WriteConstants(
      m_files, "Values",
      Uniform("inserted", "float4", "1 1 1 1") + ArrayUniform("steps", "float", 3) + Uniform("red", "float"));
  fx::WriteEffect(m_files, "probe",
                  Named("CONSTANT_BUFFER", "Values") + list + fx::Texture("far") + fx::Texture("near"), color);
  vShaderBuilder::Instance()->Refresh(false);
  EXPECT_EQ(material->SetParameterFloat4("inserted", {}), kStatusOk) << "the new layout is in force";
  EXPECT_THAT(Render().Centre(), IsAbout(expected, 1));
}

TEST_F(MaterialPictureTest, AMaterialsSamplerReplacesTheEffects) {
  const std::string nearest = Element("MAG_FILTER", "Nearest") + Element("MIN_FILTER", "Nearest");
  const Material material = MakeProbe(Named("SAMPLER_STATE", "Tiled", nearest + Element("WRAP_U", "Repeat")) +
                                          Named("SAMPLER_STATE", "Clamped", nearest) + fx::Texture("map") +
                                          Technique("Default", "probe", Assignment("map", "Clamped")),
                                      "vTexture(map, vec2(1.25, 0.5))");
  // At u = 1.25, repeating wraps to 0.25, in the red left half, while clamping stays at the edge
  // of the blue right half.
  material->SetParameterTexture("map", MakeTexture({kRed, kBlue}, 2).Get());
  AddQuad(material);
  EXPECT_EQ(Render().Centre(), kBlue);

  material->SetParameterSampler("Clamped", material->GetEffect()->GetSampler("Tiled").second);
  EXPECT_EQ(Render().Centre(), kRed);
}

TEST_F(MaterialPictureTest, AFileWithoutTechniqueDrawsItsColorItsTextureAndItsInput) {
  fx::WriteEffect(
      m_files, "probe",
      WriteConstants(m_files, "Values", Uniform("tint", "float4")) + fx::Texture("map") + fx::Texture("source"),
      "uValues.tint + vTexture(map, vec2(0.5)) + vTexture(source, vec2(0.5))");
  const Texture map = MakeTexture({kGreen});
  vResourceManager::GetInstance()->Declare("Texture", "green", map.Get());
  m_files.Write("sample.json", R"({"Effect": "probe", "UserParameters": [
    {"Type": "Float4", "Name": "tint", "Value": [1, 0, 0, 1]}, {"Type": "Texture", "Name": "map", "Value": "green"}],
    "InputParameters": [{"Type": "Texture", "Name": "source"}]})");

  AddQuad(static_cast<vMaterial*>(vResourceManager::GetInstance()->Get("Material", "sample")));
  // Red tint plus green map; the input has nothing bound yet and adds no colour.
  EXPECT_EQ(Render().Centre(), kYellow);

  SetPasses({R"({"Action": "Clear", "RenderTargets": ["Source"], "ClearColor": [0, 0, 1, 1]})",
             R"({"Action": "RenderFullscreen", "RenderTargets": ["BackBuffer"], "ClearZ": 1,
                 "MaterialName": "sample", "Inputs": ["Source"]})"},
            R"({"Name": "Source", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "SizeReference": "BackBuffer",
                "Width": 1, "Height": 1})");
  // The pass binds its input to "source", the file's first input parameter, and the blue it was
  // cleared to completes the white.
  EXPECT_EQ(Render().Centre(), kWhite);
}

TEST_F(MaterialPictureTest, MaterialsComeChangeAndGoWithoutLeavingAnythingBehind) {
  const Material changing = FlatMaterial(kRed);
  AddQuad(changing, kLeftHalf);
  vPrimitive* quad = MakeQuad(kRightHalf);

  const auto runFrames = [&](int count) {
    for (int frame = 0; frame < count; ++frame) {
      // The frame number goes into both colours, so a value left over from the frame before is
      // noticed. It fits a byte, as the longest run has 200 frames.
      const Pixel color{static_cast<uint8_t>(frame), 0, 200};
      const Pixel texel{0, static_cast<uint8_t>(frame), 100};
      SetColor(changing, color);
      vNode3D* node =
          AddNode(MakeGeometry(frame % 2 ? TexturedMaterial(MakeTexture({texel})) : FlatMaterial(texel), {quad}));
      const Picture picture = Render();
      RemoveNode(node);
      ASSERT_EQ(picture.AtClip(-0.5, 0), color) << frame;
      ASSERT_EQ(picture.AtClip(0.5, 0), texel) << frame;
    }
  };
  runFrames(20);
  // Taken after 20 frames, so that what is set up once does not count as a leak.
  const vBackendManager::Statistics settled = vBackendManager::GetStatistics();
  const uint32_t extent = ProbeConstantsExtent();
  runFrames(200);
  EXPECT_EQ(vBackendManager::GetStatistics(), settled);
  // One lost block per frame would move the extent by some 200 steps of the alignment, well past
  // the 20 allowed.
  EXPECT_LT(ProbeConstantsExtent(), extent + 20 * vConstantsBlock::kAlignment);
}

/// Runs its change, then draws its geometry: a host can change a material between two draws of one frame only from
/// such a push.
class ChangingAsPushed : public vRenderable {
 public:
  static ZUN::vRefPtr<vRenderable> Create(std::function<void()> change, ZUN::vRefPtr<vGeometry> geometry) {
    return new ChangingAsPushed(std::move(change), std::move(geometry));
  }

  void Push(vPushContext& context, const vPushParameters& parameters) const override {
    // The change has to come first, as the geometry's push takes up the values that the material
    // has at that moment.
    m_change();
    m_geometry->Push(context, parameters);
  }

 private:
  ChangingAsPushed(std::function<void()> change, ZUN::vRefPtr<vGeometry> geometry)
      : m_change(std::move(change)), m_geometry(std::move(geometry)) {}

  std::function<void()> m_change;
  ZUN::vRefPtr<vGeometry> m_geometry;
};

TEST_F(MaterialPictureTest, AMaterialChangedBetweenTwoDrawsOfAFrameDrawsEachWithTheValuesItHadThen) {
  const Material shared = FlatMaterial(kBlue);
  for (const auto& [quad, color] : {std::pair{kLeftHalf, kRed}, std::pair{kRightHalf, kGreen}}) {
    // The closure holds copies of the material and the colour, because it runs during Render,
    // after this loop step is over.
    AddNode(ChangingAsPushed::Create([shared, color] { SetColor(shared, color); },
                                     MakeGeometry(shared, {MakeQuad(quad)})));
  }
  // Whichever quad is pushed last leaves its colour in the shared material, so the other one keeps
  // its own colour just if its values were taken at its push.
  for (int frame = 0; frame < 2; ++frame) {
    const Picture picture = Render();
    EXPECT_EQ(picture.AtClip(-0.5, 0), kRed) << frame;
    EXPECT_EQ(picture.AtClip(0.5, 0), kGreen) << frame;
  }
}

}  // namespace
