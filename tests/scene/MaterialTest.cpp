/*
 * Builds small effects from text, makes materials of them and checks what a material stores, what
 * it would upload and which of its revision counters move. Values go in through the typed setters.
 * They come back either through the getters, which give the value as it was set, or through the
 * upload buffer of one color mode, where colors may be decoded. Later tests reload the effect
 * under a living material, clone it, or prepare a runtime record and compare the descriptor sets
 * it is given. The revision is state shared by the setters, so the order of calls decides the
 * expected counts.
 */
#include "graphics/vCapabilitiesManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "scene/MaterialFixture.h"
#include "shaders/vShaderBuilder.h"
#include "shaders/vShaderOptions.h"

namespace {

using namespace test;
using namespace test::fx;
using MaterialTest = MaterialFixture;

// One resource of each of five kinds, each under its own name, so a test can offer a name to the
// setter of another kind.
const std::string kEveryResource = Texture("map") + Named("SAMPLER_STATE", "state") + Named("STORAGE_IMAGE", "image") +
                                   Named("TEXTURE_BUFFER", "texels") + Named("STRUCTURED_BUFFER", "items");

// The status is dropped, so null can mean an unbound texture as well as a name that was not found.
vTextureResource* TextureOf(const vMaterial& material, const char* name) {
  vTextureResource* texture = nullptr;
  material.GetParameterTexture(name, texture);
  return texture;
}

// Starts at -1, a value no test here stores, so a read that writes nothing cannot pass for a
// stored one.
float FloatOf(const vMaterial& material, const char* name) {
  float value = -1.0f;
  material.GetParameterFloat(name, value);
  return value;
}

TEST_F(MaterialTest, ColorsAreDecodedForSRGBPassesOnly) {
  // Two colors of four components, one of them with a default, then a plain vector and a color of
  // two components: each takes a different way through the decoding.
  const MaterialPtr material = MakeMaterial(
      Constants("Values", ColorUniform("rgba", "float4") + ColorUniform("preset", "float4", "0.5 0.5 0.5 0.5") +
                              Uniform("plain", "float4") + ColorUniform("pair", "float2")));
  material->SetParameterFloat4("rgba", {0.5f, 0.5f, 1.0f, 0.5f});
  material->SetParameterFloat4("plain", {0.5f, 0.5f, 0.5f, 0.5f});
  material->SetParameterFloat2("pair", {0.5f, 0.5f});

  constexpr float d = kDecodedHalf;
  // 1.0 decodes to itself and the fourth component is alpha, which stays 0.5 while 0.5 in the
  // others becomes d.
  EXPECT_THAT(Uploaded(*material, "rgba", vColorMode::SRGB), AreNear({d, d, 1.0f, 0.5f}));
  // A default from the effect is decoded like a value that was set.
  EXPECT_THAT(Uploaded(*material, "preset", vColorMode::SRGB), AreNear({d, d, d, 0.5f}));
  EXPECT_THAT(Uploaded(*material, "plain", vColorMode::SRGB), AreNear({0.5f, 0.5f, 0.5f, 0.5f}));
  // Of two components only the first is decoded; the second keeps its 0.5, and the rest of the
  // register reads as zero.
  EXPECT_THAT(Uploaded(*material, "pair", vColorMode::SRGB), AreNear({d, 0.5f, 0.0f, 0.0f}));
  EXPECT_THAT(Uploaded(*material, "rgba", vColorMode::Linear), AreNear({0.5f, 0.5f, 1.0f, 0.5f}));

  // The getter must return the value as set. Returning the decoded one would darken a color a
  // little more with each read and write back.
  ZUN::vVec4f color;
  EXPECT_EQ(material->GetParameterFloat4("rgba", color), kStatusOk);
  EXPECT_EQ(color, ZUN::vVec4f(0.5f, 0.5f, 1.0f, 0.5f));
}

TEST_F(MaterialTest, WithoutGammaCorrectionNothingIsDecoded) {
  vRenderEngineConfigManager::GetInstance()->SetGammaCorrectionAvailable(false);
  const MaterialPtr material = MakeMaterial(Constants("Values", ColorUniform("grey", "float")));
  EXPECT_EQ(material->SetParameterFloat("grey", 0.5f), kStatusOk);
  // The reload fills the buffers again from the stored value, which must not bring the decoding
  // back.
  material->Reload();
  EXPECT_EQ(FloatOf(*material, "grey"), 0.5f);
  for (const auto mode : {vColorMode::SRGB, vColorMode::Linear}) EXPECT_EQ(Uploaded(*material, "grey", mode)[0], 0.5f);
}

TEST_F(MaterialTest, AWrongTypeCopiesTheCommonBytesAndFails) {
  // Three floats written over 1 2 3 4 give 7 8 9 4. The caller is told of the failure although the
  // bytes that both types share have been written.
  const MaterialPtr material = MakeMaterial(Constants("Values", Uniform("v", "float4", "1 2 3 4")));
  EXPECT_EQ(material->SetParameterFloat3("v", {7.0f, 8.0f, 9.0f}), kStatusFail);
  EXPECT_THAT(Uploaded(*material, "v", vColorMode::SRGB), AreNear({7, 8, 9, 4}));
  // Reading a float from a float4 yields its first component.
  EXPECT_EQ(FloatOf(*material, "v"), 7.0f);
  // The write changed the buffer, so it counts as a revision in spite of its failing status.
  EXPECT_EQ(material->GetRevision().constants, 1);

  // These would leave the buffer or name nothing: no write, no revision.
  EXPECT_EQ(material->SetParameterMatrix("v", {}), kStatusFail);
  EXPECT_EQ(material->SetParameterFloat("w", 1.0f), kStatusFail);
  EXPECT_EQ(material->GetRevision().constants, 1);
}

TEST_F(MaterialTest, AnArrayTakesNoMoreValuesThanItDeclares) {
  // The array is followed by another value on purpose: elements lie 16 bytes apart, so a third one
  // would start at byte 32, past the end of the list.
  const MaterialPtr material = MakeMaterial(Constants(
      "Values", ArrayUniform("list", "float", 2) + Uniform("next", "float4", "5 6 7 8") + Uniform("one", "int")));
  const float values[] = {1, 2, 3};
  const int integers[] = {4, 9};
  // Too large a count refuses the whole call instead of cutting it down; the constants revision is
  // still 0 afterwards.
  EXPECT_EQ(material->SetParameterFloatv("list", values, 3), kStatusFail);
  EXPECT_EQ(material->SetParameterIntv("one", integers, 2), kStatusFail);
  EXPECT_THAT(Uploaded(*material, "next", vColorMode::SRGB), AreNear({5, 6, 7, 8}));
  EXPECT_EQ(material->GetRevision().constants, 0);

  EXPECT_EQ(material->SetParameterFloatv("list", values, 2), kStatusOk);
  EXPECT_EQ(material->SetParameterIntv("one", integers, 1), kStatusOk);
  // The last argument is a byte offset from the start of the parameter, so 16 reads element 1.
  EXPECT_EQ(Uploaded(*material, "list", vColorMode::SRGB, 16)[0], 2.0f);
}

// The source holds float3 values 12 bytes apart while the buffer keeps them 16 bytes apart, so a
// plain block copy would put 5 where 4 belongs.
TEST_F(MaterialTest, ArraysAreSpreadToTheirStrideAndMustFit) {
  const MaterialPtr material = MakeMaterial(Constants("Values", ArrayUniform("points", "float3", 2)));
  const ZUN::vVec3f points[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(material->SetParameterFloat3v("points", points, 2), kStatusOk);
  // The fourth float is the padding between elements and stays 0.
  EXPECT_THAT(Uploaded(*material, "points", vColorMode::SRGB, 16), AreNear({4, 5, 6, 0}));

  const vMaterialRevision before = material->GetRevision();
  // Zeros differ from the stored points, so even a partial write would show in the last check.
  const ZUN::vVec3f zeros[3] = {};
  EXPECT_EQ(material->SetParameterFloat3v("points", zeros, 3), kStatusFail);
  // 0x10000001 elements of 16 bytes are 0x100000010 bytes, which is just 16 in 32 bits. A size
  // check in that width would take the call for a single element.
  EXPECT_EQ(material->SetParameterFloat3v("points", zeros, 0x10000001), kStatusFail) << "wraps in 32 bits";
  EXPECT_EQ(material->GetRevision(), before);
  EXPECT_THAT(Uploaded(*material, "points", vColorMode::Linear), AreNear({1, 2, 3, 0}));
}

TEST_F(MaterialTest, AMaterialWithoutEffectRefusesParametersAndPreparesNothing) {
  // With no effect there are no names to find, so setters fail, while Reload, Reset and Prepare
  // must still return without touching an effect.
  const MaterialPtr material = vMaterial::CreateInstance(nullptr);
  EXPECT_EQ(material->SetParameterInt("a", 1), kStatusFail);
  EXPECT_EQ(material->SetParameterTexture("a", nullptr), kStatusFail);
  EXPECT_EQ(material->SetParameterAccelerationStructure("a", handletd<vTLAS>(1)), kStatusFail);
  material->Reload();
  material->Reset();
  EXPECT_EQ(material->GetTechnique(), nullptr);
  EXPECT_EQ(material->GetSizeInBytes(), 456u);

  // The record must come back without a shader or a state command, so that nothing can be drawn
  // from it.
  vRuntimeMaterial record;
  material->Prepare({}, {}, {}, record, vColorMode::SRGB);
  EXPECT_EQ(record.shader, nullptr);
  EXPECT_FALSE(record.stateCommand);
}

TEST_F(MaterialTest, EachChangeMovesItsOwnRevisionAndARepeatedOneNone) {
  const MaterialPtr material = MakeMaterial(kEveryResource + Technique("A", "probe") + Technique("B", "probe"));
  // Making the material may already have moved the counters; from zero, the expected numbers are
  // exact.
  material->SetRevision({});
  // The second round sets the same values again and must end on the same revision as the first.
  for (int repeat = 0; repeat < 2; ++repeat) {
    material->SetTechnique("B");
    material->EnableOption("Fog");
    material->SetParameterImage("image", handletd<vImage>(1));
    material->SetParameterBuffer("texels", handletd<vBuffer>(2));
    material->SetParameterUnorderedBuffer("items", handletd<vBuffer>(3));
    material->SetParameterAccelerationStructure("any", handletd<vTLAS>(4));
    // Technique and option make 2 in the shader counter. Image, buffer, unordered buffer and
    // acceleration structure make 4 in the last one, although the effect declares nothing called
    // "any".
    EXPECT_EQ(material->GetRevision(), (vMaterialRevision{2, 0, 4}));
  }

  // Technique names are case sensitive. The unknown "b" leaves no pass, but the last valid name is
  // still reported and the revision stands still.
  material->SetTechnique("b");
  EXPECT_EQ(material->GetRuntimePass(), nullptr);
  EXPECT_STREQ(material->GetTechnique(), "B");
  EXPECT_EQ(material->GetRevision(), (vMaterialRevision{2, 0, 4}));

  // The shader counter has 16 bits: 0xFFFF plus one is 0, and nothing may carry over into its
  // neighbours.
  material->SetRevision({0xFFFF, 0, 0});
  material->DisableOption("Fog");
  EXPECT_EQ(material->GetRevision(), (vMaterialRevision{0, 0, 0}));
  material->SetRevision({0xFFFF, 0, 0});
  material->AddInputParameter(vEffectParameter::Type::Texture, "map");
  // A new input moves all three counters. The last one goes beyond 0xFFFF, so it is wider than the
  // shader counter.
  EXPECT_EQ(material->GetRevision(), (vMaterialRevision{0, 1, 0x10001}));
}

TEST_F(MaterialTest, AResourceNameServesItsOwnKindOnly) {
  const MaterialPtr material = MakeMaterial(kEveryResource);
  EXPECT_EQ(material->SetParameterImage("map", handletd<vImage>(1)), kStatusFail);
  EXPECT_EQ(material->SetParameterBuffer("items", handletd<vBuffer>(1)), kStatusFail);
  EXPECT_EQ(material->SetParameterTexture("state", MakeTexture().Get()), kStatusFail);

  // Begins as a non-null handle, so the successful read below has to overwrite it with the null of
  // an unbound image.
  handletd<vImage> image(9);
  EXPECT_EQ(material->GetParameterImage("map", image), kStatusFail);
  EXPECT_EQ(material->GetParameterImage("image", image), kStatusOk);
  EXPECT_FALSE(image);
  EXPECT_EQ(TextureOf(*material, "map"), nullptr);

  // No input was added to this material, so even index 0 is out of bounds.
  EXPECT_EQ(material->SetInput(0, 1), kStatusFail);
  EXPECT_TRUE(m_log.Contains("vMaterial::SetInput : Index out of bounds."));
}

TEST_F(MaterialTest, CompressedFormatsSwitchOptionsWhileTheyAreBound) {
  // The option for "sky" carries the parameter's name; the other two parameters have fixed options
  // for normal and albedo maps.
  const MaterialPtr material = MakeMaterial(Texture("sky") + Texture("normalMap") + Texture("albedo_map"));
  const struct {
    const char* parameter;
    vTextureFormat::Type format;
    const char* option;
  } cases[] = {{"sky", vTextureFormat::BC6H_UFLOAT, "V_BC6H_sky"},
               {"normalMap", vTextureFormat::BC5_UNORM, "CompressedNormalMap"},
               {"albedo_map", vTextureFormat::BC7_UNORM, "CompressedBC7AlbedoMap"}};
  for (const auto& [parameter, format, option] : cases) {
    SCOPED_TRACE(option);
    const TexturePtr texture = vTextureResource::CreateInstance({.width = 4, .height = 4, .format = format}, {});
    // Read anew for each case, because the counter goes on from one case to the next.
    const uint16_t shaderRevision = material->GetRevision().shader;
    EXPECT_EQ(material->SetParameterTexture(parameter, texture.Get()), kStatusOk);
    EXPECT_EQ(material->GetRevision().shader, shaderRevision + 1);
    // Clearing the options removes those set by hand; the one that comes from the bound format has
    // to survive.
    material->SetOptions({});
    EXPECT_TRUE(material->IsOptionEnabled(option));

    material->SetParameterTexture(parameter, nullptr);
    EXPECT_FALSE(material->IsOptionEnabled(option));
    // With the texture gone nothing brings the option back, so clearing now leaves an empty set.
    material->SetOptions({});
    EXPECT_FALSE(material->GetOptions());

    // Comparing pointers is enough, since the parameter is a copy of the pointer in cases[0]. That
    // case is left out because its format does enable an option on "sky".
    if (parameter == cases[0].parameter) continue;
    material->SetParameterTexture("sky", texture.Get());
    EXPECT_FALSE(material->GetOptions()) << "the option is tied to the parameter's name";
  }
}

TEST_F(MaterialTest, ARepeatedTextureIsLoadedAsAPowerOfTwoWhereTheDeviceNeedsThat) {
  vCapabilitiesManager::GetInstance()->SetFeatureSupported(vCapabilitiesManager::Feature::NonPowerOfTwoTextures, false);
  // "Tiled" repeats along V only, which is enough to need the power-of-two version. "plain" has no
  // such sampler and shows the usual path.
  const MaterialPtr material =
      MakeMaterial(Named("SAMPLER_STATE", "Tiled", Element("WRAP_V", "Repeat")) + Texture("plain") + Texture("tiled") +
                   Technique("Default", "probe", Assignment("tiled", "Tiled")));
  for (const auto& [name, type] : {std::pair{"tiled", "TexturePOT"}, {"plain", "Texture"}}) {
    ASSERT_EQ(material->SetParameterTextureFromResourceName(name, "fontAtlas"), kStatusOk);
    // The same resource name is looked up under two types, so the material must have asked for the
    // right one.
    EXPECT_EQ(TextureOf(*material, name), Resources().Access(type, "fontAtlas")) << name;
  }
  EXPECT_NE(TextureOf(*material, "tiled"), TextureOf(*material, "plain"));
}

TEST_F(MaterialTest, ResetRestoresTheDefaultsOfBothColorModes) {
  const MaterialPtr material = MakeMaterial(Constants("Values", ColorUniform("grey", "float", "0.5")) + Texture("map"));
  material->SetParameterFloat("grey", 1.0f);
  material->SetParameterTexture("map", MakeTexture().Get());
  // Taken after the changes, so the difference below can come from Reset alone.
  const vMaterialRevision before = material->GetRevision();

  material->Reset();
  EXPECT_NE(material->GetRevision(), before);
  EXPECT_EQ(TextureOf(*material, "map"), nullptr);
  EXPECT_EQ(FloatOf(*material, "grey"), 0.5f);
  // The decoded copy is a separate one: were it forgotten, it would still hold the 1.0 set above.
  EXPECT_NEAR(Uploaded(*material, "grey", vColorMode::SRGB)[0], kDecodedHalf, 1e-3);
}

TEST_F(MaterialTest, ACloneIsAnIndependentCopyThatFollowsItsEffect) {
  const MaterialPtr source = MakeMaterial(Constants("Values", Uniform("x", "float")) + Texture("map") +
                                          Technique("A", "probe") + Technique("B", "probe"));
  const TexturePtr texture = MakeTexture();
  source->SetParameterFloat("x", 3.0f);
  source->SetParameterTexture("map", texture.Get());
  source->SetTechnique("B");
  source->EnableOption("Fog");

  // Made without an effect, so the effect too has to come from the source.
  const MaterialPtr clone = vMaterial::CreateInstance(nullptr);
  clone->CloneFrom(source.Get());
  // Cloning from itself or from null must leave the clone as it is; releasing the old content
  // before copying would lose it here.
  clone->CloneFrom(clone.Get());
  clone->CloneFrom(nullptr);
  // Changed after the copy, to show that the two do not share a buffer.
  source->SetParameterFloat("x", 4.0f);
  vShaderBuilder::Instance()->ReloadEffect("probe");

  EXPECT_EQ(FloatOf(*clone, "x"), 3.0f);
  EXPECT_EQ(TextureOf(*clone, "map"), texture.Get());
  EXPECT_TRUE(clone->IsOptionEnabled("Fog"));
  // "B" is technique 1. The pass is fetched after the reload, so the clone has to be among the
  // materials the effect refreshes.
  EXPECT_EQ(clone->GetRuntimePass(), clone->GetEffect()->GetRuntimePass(1, 0));
}

TEST_F(MaterialTest, ValuesFollowTheirNamesThroughAnEffectReload) {
  // Every item here is moved, cut, dropped or kept by the second version of the effect, so nothing
  // can be carried over by offset or index alone.
  const MaterialPtr material = MakeMaterial(
      Constants("Before", ColorUniform("grey", "float") + Uniform("gone", "float") + ArrayUniform("list", "float", 3)) +
      Texture("a") + Texture("b") + Technique("A", "probe") + Technique("B", "probe"));
  const TexturePtr texture = MakeTexture();
  const float list[] = {1, 2, 3};
  material->SetParameterFloat("grey", 0.5f);
  material->SetParameterFloat("gone", 9.0f);
  material->SetParameterFloatv("list", list, 3);
  material->SetParameterTexture("a", texture.Get());
  material->SetTechnique("B");
  const uint16_t shaderRevision = material->GetRevision().shader;

  // The new source swaps the textures, puts the values into other blocks, shortens the list from 3
  // to 2, drops "gone" and adds "fresh".
  MakeEffect(
      Constants("Added", ColorUniform("fresh", "float", "0.5")) +
      Constants("After", ArrayUniform("list", "float", 2) + Uniform("next", "float4") + ColorUniform("grey", "float")) +
      Texture("b") + Texture("a") + Technique("B", "probe"));
  ASSERT_EQ(vShaderBuilder::Instance()->ReloadEffect("probe"), kStatusOk);

  EXPECT_NE(material->GetRevision().shader, shaderRevision);
  // "B" was technique 1 and is now the only one, so its index has to be looked up again by name.
  EXPECT_EQ(material->GetTechniqueIndex(), 0);
  EXPECT_EQ(FloatOf(*material, "grey"), 0.5f);
  // One color is carried over and the other takes its default; both must be decoded for the new
  // buffer.
  for (const char* color : {"grey", "fresh"})
    EXPECT_NEAR(Uploaded(*material, color, vColorMode::SRGB)[0], kDecodedHalf, 1e-3) << color;
  EXPECT_EQ(Uploaded(*material, "list", vColorMode::SRGB, 16)[0], 2.0f);
  EXPECT_THAT(Uploaded(*material, "next", vColorMode::SRGB), AreNear({})) << "the array has shrunk";
  EXPECT_EQ(TextureOf(*material, "a"), texture.Get());
  EXPECT_EQ(TextureOf(*material, "b"), nullptr);
}

TEST_F(MaterialTest, AReloadThatFailsKeepsTheValuesAndOneWithoutTechniquesDropsThePass) {
  const MaterialPtr material = MakeMaterial(Constants("Values", Uniform("x", "float")) + Texture("map"));
  material->SetParameterFloat("x", 3.0f);
  vEffect::Desc desc = material->GetEffectDesc();

  // The same texture twice makes the description invalid, so the effect refuses it and the
  // material keeps its pass and values.
  desc.textures.Append(desc.textures[0]);
  material->GetEffect()->Reload(desc);
  EXPECT_TRUE(m_log.Contains("duplicated identifiers"));
  EXPECT_NE(material->GetRuntimePass(), nullptr);
  EXPECT_EQ(FloatOf(*material, "x"), 3.0f);

  const uint16_t shaderRevision = material->GetRevision().shader;
  // Without the duplicate the description is valid again, but with no technique left the reload
  // succeeds and there is no pass to point at.
  desc.textures.RemoveLast();
  desc.techniques.Clear();
  material->GetEffect()->Reload(desc);
  EXPECT_EQ(material->GetRuntimePass(), nullptr);
  EXPECT_NE(material->GetRevision().shader, shaderRevision);
  EXPECT_EQ(FloatOf(*material, "x"), 3.0f);
}

TEST_F(MaterialTest, DescriptorSetsAreKeptExactlyWhileTheirContentIs) {
  const MaterialPtr material =
      MakeMaterial(Named("SAMPLER_STATE", "state") + Named("SAMPLER_STATE", "other", Element("WRAP_U", "Repeat")) +
                       Texture("map") + Technique("Default", "probe", Assignment("map", "state")),
                   "vTexture(map, vec2(0.5))");
  material->SetParameterTexture("map", MakeTexture().Get());
  vRuntimeMaterial record;
  material->Prepare({}, {}, {}, record, vColorMode::SRGB);
  // Runs one update on the same record and returns both sets, so each step can be compared with
  // the one before.
  const auto update = [&](bool rebuild) {
    material->UpdateInputParams({}, record, vColorMode::SRGB, rebuild);
    return std::pair(record.resourceDescriptorSet, record.samplerDescriptorSet);
  };

  const auto first = update(false);
  ASSERT_TRUE(first.first && first.second);
  // Nothing has changed, so both sets must be the same handles.
  EXPECT_EQ(update(false), first);

  material->SetParameterTexture("map", MakeTexture().Get());
  const auto retextured = update(false);
  // Another texture replaces the resource set only; the sampler set does not depend on it.
  EXPECT_NE(retextured.first, first.first);
  EXPECT_EQ(retextured.second, first.second);

  // Going back to the earlier samplers after a forced rebuild must not look like no change.
  material->SetParameterSampler("state", material->GetEffect()->GetSampler("other").second);
  const auto forced = update(true);
  material->SetParameterSampler("state", {});
  // If the forced rebuild did not note which samplers it used, this update would find those of the
  // first one and keep the set built with "other".
  EXPECT_NE(update(false).second, forced.second);
}

}  // namespace
