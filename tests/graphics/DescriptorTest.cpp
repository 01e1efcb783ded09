/*
 * Each test builds a descriptor set from entries of kind, slot and value, draws with a program
 * that turns what it reads into a colour, and compares the pixel read back. Together they cover
 * how a slot finds its resource: by kind and number, from the material or from the pass, with
 * which sampler, and what a shader gets where nothing fits. Resources are deleted, resized or
 * replaced between recording and reading back, because a set has to keep serving recorded draws
 * and follow its resources afterwards.
 */
#include <gmock/gmock.h>

#include "graphics/ProgramFixture.h"
#include "graphics/vRasterizerManager.h"

namespace test {
namespace {

using namespace vGraphicsCore;
using DescriptorTest = ProgramFixture;

TEST_F(DescriptorTest, BindingNumbersMayRepeatFromKindToKind) {
  const Program program = Fill(R"(
      layout(binding = 0) uniform sampler2D Map;
      layout(binding = 1) uniform samplerBuffer Texels;
      uniform layout(rgba8, binding = 0) image2D Written;
      layout(std430, binding = 0) readonly buffer Data { float blue; };
      layout(std140, binding = 0) uniform Block { float alpha; };
      void main() {
        color = vec4(texture(Map, vec2(0)).r, texelFetch(Texels, 0).g, blue, alpha);
        imageStore(Written, ivec2(gl_FragCoord.xy), color.abgr);
      })");
  const handletd<vTexture> written = MakeTarget();
  handletd<vImage> image;
  CreateImage(nullptr, {written}, &image);
  // Four kinds use slot 0 here without clashing. The entry with value 0 comes first for its slot,
  // and the texture after it still takes the slot.
  const auto set = MakeSet({{Kind::Texture, 0, 0},  // a hole
                            {Kind::Texture, 0, MakeTexture({10}).value},
                            {Kind::Buffer, 1, MakeBuffer<Vec4>({{0, 0.2f}}).value},
                            {Kind::Image, 0, image.value},
                            {Kind::UnorderedBuffer, 0, MakeBuffer<float>({0.4f}).value}});
  Draw({.program = program, .material = set, .constants = MakeBlockSet({{0, MakeBlock(0.6f)}})});
  // Deleted after the draw is recorded but before its result is read, so the draw must still find
  // the set's contents.
  DeleteDescriptorSet(nullptr, set);
  // The four sources supply one channel each: 10 from the texture, then 0.2, 0.4 and 0.6 of 255,
  // which are 51, 102 and 153. The image receives them in reverse through abgr.
  EXPECT_EQ(Middle(m_target), (Pixel{10, 51, 102, 153}));
  EXPECT_EQ(Middle(written), (Pixel{153, 102, 51, 10}));
}

TEST_F(DescriptorTest, WhatIsUnboundOrOfTheWrongTypeReadsAsZero) {
  // Each expression has to come to 0. The shadow lookup compares and is expected to give 1, hence
  // the subtraction; the atomic adds 0, so it reads without changing anything.
  const std::pair<const char*, const char*> kCases[] = {
      {"uniform sampler1DArray r;", "texture(r, vec2(0)).x"},
      {"uniform isampler2D r;", "texture(r, vec2(0)).x"},
      {"uniform usampler2DArray r;", "texture(r, vec3(0)).x"},
      {"uniform sampler3D r;", "texture(r, vec3(0)).x"},
      {"uniform samplerCubeArray r;", "texture(r, vec4(1)).x"},
      {"uniform sampler2DMS r;", "texelFetch(r, ivec2(0), 0).x"},
      {"uniform usampler2DMS r;", "texelFetch(r, ivec2(0), 0).x"},
      {"uniform sampler2DShadow r;", "1.0 - texture(r, vec3(0))"},
      {"uniform utexture2D r;", "texelFetch(r, ivec2(0), 0).x"},
      {"uniform usamplerBuffer r;", "texelFetch(r, 0).x"},
      {"layout(rgba32f) readonly uniform image3D r;", "imageLoad(r, ivec3(0)).x"},
      {"layout(r32i) uniform iimage2D r;", "imageAtomicAdd(r, ivec2(0), 0)"},
      {"layout(rgba32f) readonly uniform imageBuffer r;", "imageLoad(r, 0).x"},
      {"readonly buffer R { float r[]; };", "r[3]"},
  };
  // A white two-dimensional texture, the wrong type for many of the samplers below. If it leaked
  // through, red would be 1 and the pixel yellow instead of green.
  const auto plainTexture = MakeSet({{Kind::Texture, 0, MakeTexture(kWhite).value}});
  for (const auto& [declaration, read] : kCases) {
    const Program program = Fill(std::string(declaration) + "void main() { color = vec4(" + read + ", 1, 0, 1); }");
    EXPECT_EQ(Shade({.program = program, .material = plainTexture}), kGreen) << declaration;
  }
}

TEST_F(DescriptorTest, ASetFollowsItsResourcesFromFrameToFrame) {
  // Reads the last element by the buffer's length, so a set that kept the old size after the
  // resize would add the first, zero element instead of blue.
  const Program program = Fill(R"(
      uniform sampler2D Map; readonly buffer Data { vec4 added[]; };
      void main() { color = texture(Map, vec2(0)) + added[added.length() - 1]; })");
  const handletd<vTexture> texture = MakeTexture(kRed);
  const handletd<vBuffer> buffer = MakeBuffer<Vec4>({{}});
  const Call call{.program = program,
                  .material = MakeSet({{Kind::Texture, 0, texture.value}, {Kind::UnorderedBuffer, 0, buffer.value}})};
  EXPECT_EQ(Shade(call), kRed);

  const Vec4 larger[] = {{}, {0, 0, 1, 1}};
  ResizeBuffer(nullptr, buffer, larger, sizeof larger);
  DeleteTexture(nullptr, texture);
  // The buffer's new contents already count while the deleted texture still gives red: red and
  // blue together. In the next frame the texture reads as zero and blue is left.
  EXPECT_EQ(Shade(call), (Pixel{255, 0, 255, 255})) << "a deleted texture serves until the commit";
  EXPECT_EQ(Shade(call), kBlue);

  // Sets are rewritten for new contents while earlier frames are in flight.
  for (uint8_t frame = 1; frame <= 40; ++frame) {
    const handletd<vTexture> fresh = MakeTexture({frame});
    // Binds no buffer, so the texture's red, which is the frame's number, is the whole result. A
    // set still pointing at an earlier frame's texture would end below 40.
    Draw({.program = program, .material = MakeSet({{Kind::Texture, 0, fresh.value}})});
    DeleteTexture(nullptr, fresh);
    Commit(frame, false);
  }
  EXPECT_EQ(Middle(m_target).r, 40);
}

TEST_F(DescriptorTest, PassSlotsReachOnlyTheResourcesThatHaveOne) {
  vShaderPipeline::Desc desc;
  // Both names have location 3, and only the flag tells them apart: the pass's texture at location
  // 3 belongs to Shadow. The factor 0.2 shows a mix-up, as red reaching Own alone would come out
  // as 51 instead of 255.
  desc.layout.Table(BindPoint::MaterialResources) = {{"Shadow", {.binding = 0, .location = 3, .isPassSlot = true}},
                                                     {"Own", {.binding = 1, .location = 3}}};
  const Program program = Fill(
      "uniform sampler2D Shadow, Own; void main() { color = texture(Shadow, vec2(0)) + 0.2 * texture(Own, vec2(0)); }",
      desc);
  vCommandData_Resource resource{MakeTexture(kRed).value};
  vRasterizerManager::GetInstance()->GetPassBindPoint(Kind::Texture, 3 | vDescriptorSet::kPassSlotBit,
                                                      resource.bindPoint);
  handletd<vDescriptorSet> pass;
  vCommandData_Resource::CreateDescriptorSet(nullptr, {&resource, 1}, &pass);
  const auto material = MakeSet({{Kind::Texture, 0, MakeTexture({0, 0, 255, 255}).value}});

  EXPECT_EQ(Shade({.program = program, .pass = pass, .material = material}), kRed);
  // Without a pass set, Shadow falls back to the material's texture at its binding 0.
  EXPECT_EQ(Shade({.program = program, .material = material}), kBlue);
}

TEST_F(DescriptorTest, ATextureTakesItsOwnSamplerThenTheSetsThenThePrograms) {
  // The shader samples at 5, outside the texture, so clamping to the border returns the border
  // colour. That colour tells which sampler was used: red the texture's own, green the set's, blue
  // the program's.
  const auto bordered = [](Vec4 color) {
    handletd<vSampler> sampler;
    CreateSampler(nullptr, {.borderColor = color, .wrapU = vSampler::Wrap::ClampToBorder}, &sampler);
    return sampler;
  };
  // Ties Map to sampler slot 2, the slot that the separate sampler set fills.
  vShaderPipeline::Desc desc{.samplers = {{"Map", 2}}};
  desc.layout.Table(BindPoint::MaterialResources) = {{"Map", {.sampler = bordered({0, 0, 1, 1}), .binding = 0}}};
  const std::string source = "uniform sampler2D Map; void main() { color = texture(Map, vec2(5)); }";
  const Program program = Fill(source, desc);
  const handletd<vTexture> texture = MakeTexture(kWhite);
  const auto alone = MakeSet({{Kind::Texture, 0, texture.value}});
  const auto paired = MakeSet(
      {{Kind::TextureWithSampler, 0, vDescriptorSet::TextureWithSamplerValue(texture, bordered({1, 0, 0, 1}))}});
  const auto samplers = MakeSet({{Kind::Sampler, 2, bordered({0, 1, 0, 1}).value}});

  EXPECT_EQ(Shade({.program = program, .material = paired, .samplers = samplers}), kRed);
  EXPECT_EQ(Shade({.program = program, .material = alone, .samplers = samplers}), kGreen);
  EXPECT_EQ(Shade({.program = program, .material = alone}), kBlue);
  // Linked without the description, the program has no sampler of its own and no sampler slot, so
  // no border shows, just the white texture.
  EXPECT_EQ(Shade({.program = Fill(source), .material = alone}), kWhite);
}

TEST_F(DescriptorTest, AnUnsizedArrayReadsAsZeroPastItsList) {
  const Program program =
      Fill("uniform sampler2D Maps[]; uniform int index; void main() { color = texture(Maps[index], vec2(0)); }");
  std::vector<vDescriptorSet::TextureArrayElement> list = {{MakeTexture(kRed)}, {MakeTexture(kGreen)}};
  // The value holds a pointer to the caller's list, and the 2 gives its length.
  const auto set = MakeSet({{Kind::TextureArray, 0, vDescriptorSet::TextureArrayValue(list.data())}}, 2);
  // Emptied before the first draw: red and green can still appear only if the set took its own
  // copy of the elements.
  list.assign(2, {});

  for (const auto& [index, expected] : {std::pair{0, kRed}, {2, kTransparent}, {1, kGreen}, {-1, kTransparent}}) {
    // Uniforms travel as floats, so the integer's bits are carried over unchanged; a conversion
    // would turn 1 into the bits of 1.0f, a huge index.
    EXPECT_EQ(Shade({.program = program, .material = set, .uniforms = {{std::bit_cast<float>(index)}}}), expected)
        << index;
  }
}

}  // namespace
}  // namespace test
