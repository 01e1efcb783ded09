// Which declarations a permutation gets, how they are numbered, and what the back-end is told of them.

#include <gtest/gtest.h>

#include "kernel/vFormat.h"
#include "passes/vPassParameters.h"
#include "shaders/cache/vShaderCacheKey.h"
#include "shaders/permutation/PipelineDescription.h"
#include "shaders/permutation/vDeclarationSelector.h"
#include "shaders/permutation/vPermutationBuilder.h"
#include "support/LogCapture.h"

namespace {

using enum vEffectSamplerType;

/// "name:binding,location,index" for each entry.
template <class Entry>
std::string Describe(const vArray<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) {
    // The casts print an unset 0xFFFF as -1, as in "Always:0,-1,-1".
    text += ZUN::Format("%s%s:%d,%d,%d", text.empty() ? "" : " ", entry.name.GetString(), entry.binding,
                        static_cast<int16_t>(entry.location), static_cast<int16_t>(entry.declarationIndex));
  }
  return text;
}

// Mixes entries that are selected with entries that are dropped, so that an entry's index in the
// effect differs from its binding. `never` asks for an option that no test sets.
vEffectDesc MakeEffectOfEveryKind() {
  const vEffectConditionList never = {{"Absent"}};
  vEffectDesc effect;
  // One of the needed options is enough: "Optional" is selected with "On" alone, although "Absent"
  // is missing.
  effect.constantBuffers = {{.name = "Dropped", .neededOptions = {"Absent"}},
                            {.name = "Always"},
                            {.name = "Optional", .neededOptions = {"Absent", "On"}}};
  effect.uniforms = {{.name = "u0"}, {.name = "u1"}};
  // The first declaration whose conditions hold gives the type: "variant" is a cube with "On" and
  // falls back to Sampler1D without it. "untyped" has no type at all, and "noVariant" is dropped
  // because its one declaration never holds, in spite of its own sampler type.
  effect.textures = {{.name = "array", .samplerType = Sampler2D, .isVariableSize = true},
                     {.name = "untyped"},
                     {.name = "noVariant", .samplerType = Sampler2D, .declarations = {{Sampler3D, never}}},
                     {.name = "variant", .declarations = {{Sampler3D, never}, {SamplerCube, {{"On"}}}, {Sampler1D}}}};
  // An entry flagged as a plain buffer is left out, as are the flagged image and unordered buffer
  // below. The one that remains, "texels", keeps its index 2.
  effect.buffers = {{.name = "plain", .isBuffer = true}, {.name = "off", .conditions = never}, {.name = "texels"}};
  effect.images = {{.name = "plain", .declarations = {{}}, .isImage = true},
                   {.name = "bare"},
                   {.name = "image", .declarations = {{.conditions = never}, {vEffectImageType::Image3D}}}};
  effect.unorderedBuffers = {{.name = "plain", .isUnorderedBuffer = true}, {.name = "storage"}};
  effect.accelerationStructures = {{.name = "off", .conditions = never}, {.name = "scene"}};
  return effect;
}

GlobalParametersTable2 MakeSlots(const char* name, uint32_t slot) {
  GlobalParametersTable2 table;
  table.slots.Insert(name, slot);
  return table;
}

TEST(Declarations, ARasterPassNumbersEachKindOnItsOwn) {
  // "On" has the value "0" and still counts as set for these conditions.
  const auto selected =
      vDeclarationSelector::Select(MakeEffectOfEveryKind(), {{"On", "0"}}, MakeSlots("image", 9), false);
  EXPECT_EQ(Describe(selected.constantBlocks), "Always:0,-1,-1 Optional:1,-1,-1");
  // Push constants continue the bindings of the two constant blocks, at 2 and 3, while their
  // locations start at 0.
  EXPECT_EQ(Describe(selected.pushConstants), "u0:2,0,0 u1:3,1,0");
  ASSERT_EQ(Describe(selected.textures), "array:0,0,0 variant:1,1,3");
  ASSERT_EQ(Describe(selected.textureBuffers), "texels:2,2,2");
  // Bindings start again at 0 for images, but locations run on through the kinds: textures take 0
  // and 1, texels 2. The image gets 9 from its slot and still uses up 3, so the storage buffer
  // below has location 4 and the scene 5.
  ASSERT_EQ(Describe(selected.images), "image:0,9,2");
  EXPECT_EQ(Describe(selected.storageBuffers), "storage:0,4,1");
  EXPECT_EQ(Describe(selected.accelerationStructures), "scene:0,5,1");
  EXPECT_EQ(selected.textures[1].samplerType, SamplerCube);
  EXPECT_EQ(selected.textureBuffers[0].textureUnit, 2);
  EXPECT_EQ(selected.images[0].imageType, vEffectImageType::Image3D);
}

TEST(Declarations, ARayTracingPassNumbersThemTogetherWithTextureArraysLast) {
  const auto selected = vDeclarationSelector::Select(MakeEffectOfEveryKind(), {}, {}, true);
  // All kinds share one run of bindings here: variant 0, texels 1, image 2, storage 3, scene 4.
  // The array comes after them with 5, though it stays first in the list, because Vulkan allows a
  // variable descriptor count only on the highest binding of a set.
  EXPECT_EQ(Describe(selected.textures), "array:5,0,0 variant:0,0,3");
  EXPECT_EQ(Describe(selected.textureBuffers), "texels:1,1,2");
  EXPECT_EQ(Describe(selected.images), "image:2,2,2");
  EXPECT_EQ(Describe(selected.storageBuffers), "storage:3,3,1");
  EXPECT_EQ(Describe(selected.accelerationStructures), "scene:4,4,1");
}

TEST(Declarations, AHitGroupAddsOnlyNewNamesAndReachesThemIndirectly) {
  vEffectDesc pipeline;
  pipeline.constantBuffers = {{.name = "Shared"}};
  pipeline.textures = {{.name = "sky", .samplerType = Sampler2D}};
  pipeline.images = {{.name = "target"}};
  pipeline.unorderedBuffers = {{.name = "vertices"}};
  // The hit effect starts as a copy, so that each of the pipeline's names occurs in both and must
  // be merged into one.
  vEffectDesc hit = pipeline;
  hit.constantBuffers.Append({.name = "Own"});
  hit.unorderedBuffers.Append({.name = "indices"});
  for (const char* name : {"albedo", "slotted"}) hit.textures.Append({.name = name, .samplerType = Sampler2D});
  hit.textures.Append({.name = "array", .samplerType = Sampler2D, .isVariableSize = true});

  const vEffectDesc merged =
      MergeHitGroupDeclarations(pipeline, hit, vPassParameters::CreatePassParameters(MakeSlots("slotted", 1)));
  const auto selected = vDeclarationSelector::Select(merged, {}, {}, true);
  ASSERT_EQ(Describe(selected.constantBlocks), "Shared:0,-1,-1 Own:1,-1,-1");
  EXPECT_FALSE(selected.constantBlocks[0].isDeviceAddress);
  EXPECT_TRUE(selected.constantBlocks[1].isDeviceAddress);
  // "slotted" is missing because the pass parameters already have a slot of that name, and "array"
  // because a variable-size array is not taken over from a hit group.
  ASSERT_EQ(Describe(selected.textures), "sky:0,0,0 albedo:1,1,1");
  EXPECT_FALSE(selected.textures[0].isTextureID);
  EXPECT_TRUE(selected.textures[1].isTextureID);
  // "albedo" is reached by a texture ID and uses up no binding, so "vertices" gets 1 as well.
  EXPECT_EQ(Describe(selected.storageBuffers), "vertices:1,1,0 indices:2,2,1");
  EXPECT_EQ(merged.images.Count(), 1u);
}

TEST(PipelineDescription, OutputsWithoutALocationTakeTheFreeOnes) {
  vEffectPass pass;
  auto& streams = pass.streams[vShader::Index(vShader::Stage::Fragment)];
  // The input's location 1 must not block that number for outputs. "a" is placed although its
  // option is not set, whereas "hdr", which has a fixed location, depends on its option.
  streams = {{.isOutput = true, .name = "a", .option = "Absent"},
             {.location = 1, .name = "input"},
             {.location = 0, .isOutput = true, .name = "hdr", .option = "HDR"},
             {.location = 2, .isOutput = true, .name = "fixed"},
             {.isOutput = true, .name = "b"}};
  const auto place = [&](const char* hdr) {
    std::string text;
    for (const auto& output : PlaceFragmentOutputs(pass, {{"HDR", hdr}})) {
      text += output.name + std::to_string(output.location) + " ";
    }
    return text;
  };
  // Fixed locations are placed first, 0 and 2, and then the others fill the gaps in order: "a"
  // gets 1 and "b" gets 3.
  EXPECT_EQ(place("1"), "hdr0 fixed2 a1 b3 ");
  // The value "01" does not switch "hdr" on, which leaves location 0 free for "a".
  EXPECT_EQ(place("01"), "fixed2 a0 b1 ");
  for (const char* name : {"c", "d", "e", "f", "dropped"}) streams.Append({.isOutput = true, .name = name});
  // There are eight locations, 0 to 7. "f" takes the last one, and the output after it is left
  // out.
  EXPECT_EQ(place("1"), "hdr0 fixed2 a1 b3 c4 d5 e6 f7 ");
}

TEST(PipelineDescription, SamplerAssignmentsAreChecked) {
  test::LogCapture log;
  vEffectDesc effect{.name = "Fx", .textures = {{.name = "a"}, {.name = "b"}}};
  // Makes 65 samplers, so that "s64" exists in the effect but has an index one past the highest
  // that is accepted.
  for (int i = 0; i <= 64; ++i) effect.samplers.Append({.name = ZUN::vString("s" + std::to_string(i))});
  vShaderPipeline::Desc desc;
  const auto check = [&](decltype(vEffectPass::textureSamplers) assignments) {
    return CheckBindings(desc, {.textureSamplers = std::move(assignments)}, effect);
  };

  EXPECT_EQ(check({{"a", "s3"}, {"b", "s0"}}), kStatusOk);
  // The count is the highest assigned index plus one: "s3" gives 3 + 1 = 4. Indices 1 and 2 are
  // counted too, but their names stay empty.
  EXPECT_EQ(desc.samplerCount, 4u);
  EXPECT_EQ(desc.samplers.at("a"), 3u);
  EXPECT_EQ(desc.samplerNames[3], "s3");
  EXPECT_EQ(desc.samplerNames[1], "");

  EXPECT_EQ(check({{"c", "s0"}}), kStatusFail);
  EXPECT_TRUE(log.Contains("Could not find the texture c in the Fx effect desc"));
  EXPECT_EQ(check({{"a", "x"}}), kStatusFail);
  EXPECT_TRUE(log.Contains("Could not find the sampler x in the Fx effect desc"));
  EXPECT_EQ(check({{"a", "s64"}}), kStatusFail);
}

TEST(ShaderCacheKey, HitGroupListsThatHashAlikeAreDifferentKeys) {
  // The handle is a made-up number, which is enough because the keys are only compared.
  const vHitGroupShaders group{.closestHit = handletd<vShader>(7)};
  const vShaderCacheKey alone("E:FxT:RTP:Default", {}, {}, std::array{group});
  const vShaderCacheKey afterEmpty("E:FxT:RTP:Default", {}, {}, std::array{vHitGroupShaders{}, group});
  const vShaderCacheKey::Less less;
  // Exactly one of the two must come before the other. If neither did, an ordered map would take
  // them for the same key, and one group list would get the other's pipeline.
  EXPECT_NE(less(alone, afterEmpty), less(afterEmpty, alone));
  EXPECT_FALSE(less(alone, alone));
}

}  // namespace
