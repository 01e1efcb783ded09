/*
 * Builds small effects, most from XML text written to a file and loaded, and checks what the
 * runtime object makes of them: its tables, indices, cached programs and log messages. Most tests
 * go through Make, then ask the effect itself or, through Permutation, the program for one pass.
 * Indices depend on declaration order, so the order in which content strings are joined is part of
 * what is tested. Some tests also alter singletons such as the shader builder or the semantic
 * manager, and whether that happens before or after the load decides the outcome.
 */
#include <gmock/gmock.h>

#include <vector>

#include "effects/vEffect.h"
#include "effects/vEffectLoaders.h"
#include "graphics/vCapabilitiesManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "kernel/MurmurHash3.h"
#include "shaders/vShaderOptions.h"
#include "support/EffectFiles.h"
#include "support/EffectTest.h"
#include "support/LogCapture.h"

namespace {

using namespace test;
using namespace test::fx;
using testing::ElementsAre;
using testing::IsEmpty;
using EffectPtr = ZUN::vSmartPtr<vEffect>;

class EffectRuntimeTest : public test::EffectTest {
 protected:
  // The effect is always named probe, which is why the expected log messages name it.
  EffectPtr Make(const std::string& content, const std::string& color = "vec4(1.0)") {
    fx::WriteEffect(m_files, "probe", content, color);
    return LoadEffect("probe");
  }

  // Asks for the first pass of the first technique. With the same options, two calls make the same
  // request, which the caching checks rely on.
  static const vRuntimeShader* Permutation(vEffect& effect, vShaderOptions::Handle options = {}) {
    return effect.GetPermutation(effect.GetRuntimePass(0, 0), options, {});
  }

  // googletest builds a new fixture for each test, so comparisons of the whole log concern one
  // test's messages.
  LogCapture m_log;
};

// Keeps the order of the writers, so that ElementsAre checks their sorting as well as their
// number.
std::vector<uint32_t> Offsets(std::span<const vSemanticWriter> writers) {
  std::vector<uint32_t> offsets;
  for (const vSemanticWriter& writer : writers) offsets.push_back(writer.offset);
  return offsets;
}

// A file with such names is refused when it is read, where the file can be named; a host's own description is not.
TEST_F(EffectRuntimeTest, DuplicateIdentifiersGiveALoggedEmptyEffect) {
  // One clash is between a sampler and a texture, the other between two buffers. The message names
  // each once, alpha first although zeta was appended first.
  vEffectDesc desc;
  desc.name = "probe";
  desc.samplers.Append({.name = "zeta"});
  desc.textures.Append({.name = "zeta"});
  desc.buffers.Append({.name = "alpha"});
  desc.buffers.Append({.name = "alpha"});
  // The result is not null even though creation failed, so a null check can't detect this case.
  // Lookups on the empty effect must still answer.
  const EffectPtr effect = vEffect::CreateInstance(desc);
  ASSERT_TRUE(effect);
  EXPECT_EQ(m_log.Text(),
            "Couldn't create effect because of duplicated identifiers: \nalpha\nzeta\n"
            "Error while computing seed for effect probe\n");
  EXPECT_EQ(effect->GetPassCount(0), 0u);
  EXPECT_EQ(effect->GetTechniqueIndex("Default"), vEffect::kInvalidIndex);
  EXPECT_FALSE(effect->GetSampler("zeta").second);
  m_log.Clear();

  EXPECT_FALSE(Make(Named("SAMPLER_STATE", "zeta") + Texture("zeta") + Named("TEXTURE_BUFFER", "alpha") +
                    Named("TEXTURE_BUFFER", "alpha")));
  EXPECT_EQ(m_log.Count("probe.xml : the name zeta is given to a SAMPLER_STATE and again to a SAMPLER"), 1u);
  EXPECT_EQ(m_log.Count("probe.xml : the name alpha is given to a BUFFER and again to a BUFFER"), 1u);
  m_log.Clear();
}

TEST_F(EffectRuntimeTest, OnlyUserBuffersEnterTheTableAndTheFirstDeclarationOfANameWins) {
  // View holds a semantic beside the plain uniform hidden, and neither reaches the table: its two
  // entries are shared and own.
  const EffectPtr effect =
      Make(WriteConstants(m_files, "View", SemanticUniform("view", "mat4x4", "ViewMatrix") + Uniform("hidden", "int")) +
           WriteConstants(m_files, "First", Uniform("shared", "float", "2")) +
           WriteConstants(m_files, "Second", Uniform("shared", "float") + Uniform("own", "float3")));

  const auto& parameters = effect->GetParametersTable()->parameters;
  EXPECT_EQ(parameters.Count(), 2u);
  // The index counts user buffers alone: First is declared second but gets 0, because View is not
  // counted.
  EXPECT_EQ(parameters.Find(ZUN::HashName("shared"))->constantBuffer, 0u);
  EXPECT_EQ(parameters.Find(ZUN::HashName("own"))->constantBuffer, 1u);
  EXPECT_EQ(m_log.Count("Uniform name shared in effect probe is not unique"), 1u);

  // Starts with one blob to show that the copy replaces what the array held; appending would leave
  // three.
  vArray<vBlob> defaults{vBlob()};
  effect->CopyConstantBuffers(defaults);
  ASSERT_EQ(defaults.Count(), 2u);
  EXPECT_EQ(defaults[0].Size(), 16u);
  // The second shared loses its table entry but keeps its place in the buffer: 4 bytes, then own
  // aligned to 16, ends at 28 and rounds up to 32.
  EXPECT_EQ(defaults[1].Size(), 32u);
}

TEST_F(EffectRuntimeTest, EqualSamplerStatesShareASamplerAndPassesFindThemByExactName) {
  vCapabilitiesManager::GetInstance()->SetFeatureSupported(vCapabilitiesManager::Feature::NonPowerOfTwoTextures, false);
  const std::string flat = Element("MIP_FILTER", "None");
  const EffectPtr effect =
      Make(Named("SAMPLER_STATE", "Flat", flat) + Named("SAMPLER_STATE", "Tiled", flat + Element("WRAP_V", "Repeat")) +
           Named("SAMPLER_STATE", "FlatToo", flat) + Texture("clamped") + Texture("tiled") +
           Technique("A", "probe", Assignment("clamped", "FlatToo") + Assignment("tiled", "Flat")) +
           Technique("B", "probe", Assignment("tiled", "TILED")));

  const auto& samplers = effect->GetSamplers();
  // Equal states share the sampler object, not the entry: Flat and FlatToo keep indices 0 and 2,
  // so a pass that names FlatToo reports 2.
  ASSERT_EQ(samplers.Count(), 3u);
  EXPECT_EQ(samplers[0], samplers[2]);
  EXPECT_NE(samplers[0], samplers[1]);
  EXPECT_EQ(effect->GetSampler("Tiled"), std::pair(1u, samplers[1]));
  EXPECT_FALSE(effect->GetSampler("Tile").second);
  EXPECT_EQ(effect->GetRuntimePass(0, 0)->textureSamplers.at("clamped").samplerIndex, 2u);
  EXPECT_FALSE(effect->GetRuntimePass(1, 0)->textureSamplers.at("tiled").sampler);

  EXPECT_FALSE(effect->FindTexture("clamped")->repeatOrMipSampled);
  // Technique A gives this texture Flat, which doesn't repeat. The flag comes from technique B,
  // whose TILED matches Tiled here, though the pass above found no sampler under that spelling.
  EXPECT_TRUE(effect->FindTexture("tiled")->repeatOrMipSampled) << "this lookup alone ignores case";
}

TEST_F(EffectRuntimeTest, TechniquesAndPassesAreFoundByNameHashAndIndex) {
  const EffectPtr effect = Make(Technique("Default", "probe") + Technique("RT", "probe"));
  EXPECT_EQ(effect->GetTechniqueIndex("RT"), 1u);
  EXPECT_EQ(effect->GetTechniqueIndex(ZUN::HashName("RT")), 1u);
  EXPECT_EQ(effect->GetTechniqueIndex("rt"), vEffect::kInvalidIndex);
  EXPECT_EQ(effect->GetPassIndex(1, "Default"), 0u);
  EXPECT_EQ(effect->GetPassIndex(5, "Default"), vEffect::kInvalidIndex);
  EXPECT_EQ(effect->GetRuntimePass(1, 0)->techniqueName, "RT");

  for (int draw = 0; draw < 2; ++draw) {  // a caller that asks again is told once
    EXPECT_EQ(effect->GetRuntimePass(5, 0), nullptr);
    EXPECT_EQ(effect->GetRuntimePass(1, 1), nullptr);
  }
  // The whole log is compared, so this also shows that the failed name lookups above log nothing.
  EXPECT_EQ(m_log.Text(),
            "Technique index 5 of effect probe is invalid.\nPass index 1 of effect probe technique RT is invalid.\n");
}

TEST_F(EffectRuntimeTest, PermutationsAreCachedAndSortTheirWritersByFrequency) {
  const auto nothing = [](const vSemanticContext&, void*) {};
  for (uint32_t frequency : {1, 2, 4, 5})
    vSemanticManager::RegisterSemantic(("Rate" + std::to_string(frequency)).c_str(), nothing, frequency);
  // The four floats lie at offsets 0, 4, 8 and 12 in declaration order, so each offset below
  // identifies one uniform.
  const EffectPtr effect =
      Make(WriteConstants(m_files, "Auto",
                          SemanticUniform("a", "float", "Rate1") + SemanticUniform("b", "float", "Rate4") +
                              SemanticUniform("c", "float", "Rate5") + SemanticUniform("d", "float", "Rate2")),
           "vec4(uAuto.a)");

  const vRuntimeShader* shader = Permutation(*effect);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(Permutation(*effect), shader);
  // Options are part of the cache key, even one that the shader text doesn't mention.
  EXPECT_NE(Permutation(*effect, vShaderOptions::EnableOption({}, "Fog")), shader);
  EXPECT_EQ(effect->GetPermutation(static_cast<vRuntimePass*>(nullptr), {}, {}), nullptr);

  ASSERT_EQ(shader->semanticConstantBuffers.Count(), 1u);
  const vDynamicCBDesc& buffer = shader->semanticConstantBuffers[0];
  EXPECT_THAT(Offsets(buffer.viewWriters), ElementsAre(0));
  // Frequencies act as bits. Rate5 is 4 | 1, and its writer at offset 8 is listed with the node
  // writers, not with the view writers.
  EXPECT_THAT(Offsets(buffer.nodeWriters), ElementsAre(4, 8));
  EXPECT_THAT(Offsets(buffer.otherWriters), ElementsAre(12));
  EXPECT_THAT(Offsets(shader->GetWriters(0)), IsEmpty());
  EXPECT_THAT(Offsets(shader->GetWriters(1)), ElementsAre(0, 8));
  // A writer is returned if it shares a bit with the argument: 5 selects frequencies 1, 4 and 5,
  // and leaves out 2 at offset 12.
  EXPECT_THAT(Offsets(shader->GetWriters(5)), ElementsAre(0, 4, 8));
}

class EffectBindingTest : public EffectRuntimeTest, public testing::WithParamInterface<bool> {};

TEST_P(EffectBindingTest, BindsWhatTheProgramDeclaresUnderTheEffectsOwnIndices) {
  // The parameter is true when introspection is on, hence the negation. Both settings must give
  // the same indices.
  vRenderEngineConfigManager::GetInstance()->SetShaderIntrospectionDisabled(!GetParam());
  // A buffer of semantics alone takes a place among the effect's buffers, and none among its users'.
  vSemanticManager::RegisterSemantic("Rate1", [](const vSemanticContext&, void*) {}, 1);
  WriteConstants(m_files, "Automatic", SemanticUniform("a", "float", "Rate1"));
  WriteConstants(m_files, "Unused", Uniform("unused", "float"));
  // Permutation is called without options, so what needs this one is left out of the program but
  // still takes its index in the effect.
  const std::string never = Element("NEEDS_OPTION", "Never");
  const std::string absent = Named("SAMPLER", "absent",
                                   Element("SAMPLER_DECLARATION", Element("SAMPLER_TYPE", "sampler2D") +
                                                                      Element("SAMPLER_OPTION_GRAMMAR", "Never")));
  const EffectPtr effect = Make(Named("CONSTANT_BUFFER", "Automatic", never) + Named("CONSTANT_BUFFER", "Unused", never) +
                                    WriteConstants(m_files, "Used", ArrayUniform("tints", "float4", 3)) +
                                    Named("SAMPLER_STATE", "One") + Named("SAMPLER_STATE", "Two") + absent +
                                    Texture("map") + Technique("Default", "probe", Assignment("map", "Two")),
                                "uUsed.tints[2] * vTexture(map, vec2(0.5))");
  ASSERT_TRUE(effect);
  const vRuntimeShader* shader = Permutation(*effect);
  ASSERT_NE(shader, nullptr);

  ASSERT_FALSE(shader->userConstantBuffers.IsEmpty());
  // Used is declared last, so its entry is taken from the end, whatever number of entries precede
  // it.
  const vUserConstantBuffer& used = shader->userConstantBuffers.Last();
  // Automatic, Unused and Used are 0, 1 and 2 among all buffers. Among user buffers Automatic
  // doesn't count, which makes Used 1.
  EXPECT_EQ(used.constantBufferIndex, 2u);
  EXPECT_EQ(used.userIndex, 1u);
  // Three float4 of 16 bytes: the whole array counts, though the program reads only tints[2].
  EXPECT_EQ(used.size, 48u);

  ASSERT_EQ(shader->GetTextures().size(), 1u);
  // The sampler absent holds index 0, so map stays at 1 although it is the only texture in the
  // program.
  EXPECT_EQ(shader->GetTextures()[0].index, 1u);
  EXPECT_EQ(shader->GetTextures()[0].nameHash, ZUN::HashName("map"));
  EXPECT_EQ(shader->GetTextures()[0].samplerIndex, 1u);
}

INSTANTIATE_TEST_SUITE_P(Introspection, EffectBindingTest, testing::Bool());

TEST_F(EffectRuntimeTest, AFailedRequestIsLoggedAndNotRemembered) {
  const EffectPtr effect = Make("");
  // Destroyed only after the effect has loaded, so that the request for a program fails and not
  // the load.
  vShaderBuilder::DestroyInstance();
  EXPECT_EQ(Permutation(*effect), nullptr);
  EXPECT_EQ(m_log.Text(), "GetShader failed. Effect : probe, technique : Default, pass : Default\n");

  vShaderBuilder::CreateInstance();
  // Succeeds only if the earlier null was not cached for this pass and these options.
  EXPECT_NE(Permutation(*effect), nullptr);
}

TEST_F(EffectRuntimeTest, OnlyARasterPassTakesTheErrorProgram) {
  const EffectPtr effect = Make("");
  // Neither pass comes from the effect, and they differ only in isRayTracing, so that flag alone
  // decides between a program and null.
  vRuntimePass raster;
  vRuntimePass rays;
  raster.techniqueName = rays.techniqueName = "Unknown";
  rays.isRayTracing = true;
  EXPECT_NE(effect->GetPermutation(&raster, {}, {}), nullptr);
  EXPECT_EQ(effect->GetPermutation(&rays, {}, {}), nullptr);
}

TEST_F(EffectRuntimeTest, WithoutAShaderBuilderNoEffectLoads) {
  WriteEffect("orphan", "");
  // Here the builder goes before the load, so the whole effect is refused, and the message names
  // its file.
  vShaderBuilder::DestroyInstance();
  EXPECT_EQ(LoadEffect("orphan"), nullptr);
  EXPECT_TRUE(m_log.Contains("orphan.xml contains errors"));
}

TEST_F(EffectRuntimeTest, TheJsonLoaderRefusesEveryFile) {
  const auto loader = ZUN::MakeRefPtr<vEffectLoader>();
  EXPECT_EQ(loader->Load(m_files.Write("old.json", R"({"EffectName": "old"})").c_str()), nullptr);
  EXPECT_EQ(m_log.Text(), "Unable to create effect desc : old\n");
}

}  // namespace
