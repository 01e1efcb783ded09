/*
 * Checks the path of a command from recorder to command group: recorders append packed records to
 * a byte stream, or keep a single draw, and vCmdGroupManager turns a recorder into a group that
 * starts with its command count. The expected values are raw words and bytes, so the tests pin
 * opcodes, record sizes and field order, and a change of layout has to be matched here. The last
 * tests cover how an override description is resolved against a base, field by field.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/vActionRecorder.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vDrawRecorder.h"
#include "graphics/vStateRecorder.h"
#include "graphics/vStatesOverride.h"
#include "support/GraphicsTest.h"

using testing::ElementsAre;

namespace {

// Copies the word out instead of casting the pointer, so the offset needs no alignment. It is not
// checked: offset + 4 must not exceed the stream's size.
uint32_t WordAt(const vBlob& stream, size_t offset) {
  uint32_t word;
  std::memcpy(&word, stream.Data() + offset, sizeof word);
  return word;
}

TEST(RecorderTest, StateCommandsFollowEachOtherWithoutPadding) {
  vStateRecorder recorder;
  recorder.SetViewports({});
  recorder.SetBlendState({handletd<vBlendState>(42)});
  recorder.SetDescriptorSet(vDescriptorSet::EBindPoint::Samplers, handletd<vDescriptorSet>(7));
  // Dropped without a trace: neither the count of 3 nor the size below includes it.
  recorder.SetDescriptorSet(vDescriptorSet::EBindPoint::ConstantBuffer, handletd<vDescriptorSet>(8));  // no opcode

  const vBlob& stream = recorder.GetStream();
  EXPECT_EQ(recorder.GetCommandCount(), 3u);
  ASSERT_EQ(stream.Size(), 200u + 380 + 8);
  // The records take 200, 380 and 8 bytes, so they start at 0, 200 and 580. Each begins with its
  // opcode (1, 3, 9), and the handles 42 and 7 follow theirs directly.
  EXPECT_THAT((std::array{WordAt(stream, 0), WordAt(stream, 200), WordAt(stream, 204), WordAt(stream, 580),
                          WordAt(stream, 584)}),
              ElementsAre(1, 3, 42, 9, 7));

  const vStateRecorder copy = recorder;
  // `stream` refers to the recorder's own blob and so sees it emptied, while the copy still has
  // the 588 bytes to compare the kept capacity with.
  recorder.Empty();
  EXPECT_EQ(recorder.GetCommandCount(), 0u);
  EXPECT_TRUE(stream.IsEmpty());
  EXPECT_GE(stream.Capacity(), copy.GetStream().Size());
}

TEST(RecorderTest, CommandsThatFindNoRoomAreDroppedUncounted) {
  struct SmallAllocator : ZUN::vAllocator {
    void* Allocate(size_t size, size_t alignment) override {
      // Refuses requests of `limit` bytes or more; a limit of 0 refuses every one. Free ignores
      // the limit, so blocks handed out earlier can still be released.
      return size < limit ? ZUN::DefaultAllocator()->Allocate(size, alignment) : nullptr;
    }
    void Free(void* block) override { ZUN::DefaultAllocator()->Free(block); }
    size_t limit = 100;
  } allocator;

  vStateRecorder recorder(&allocator);
  recorder.SetShaderPipeline({});
  // The pipeline's 8 bytes fit, but the viewports' 200 cannot be had under a limit of 100. The
  // stream has to stay as it was, without half a record.
  recorder.SetViewports({});
  EXPECT_EQ(recorder.GetCommandCount(), 1u);
  EXPECT_EQ(recorder.GetStream().Size(), 8u);

  allocator.limit = 0;
  // A copy that gets no memory must end up empty with a count of 0, since a count taken over
  // without its bytes would send a reader past the end of the stream.
  const vStateRecorder copy = recorder;
  vStateRecorder assigned(&allocator);
  assigned = recorder;
  for (const vStateRecorder* failed : std::array<const vStateRecorder*, 2>{&copy, &assigned}) {
    EXPECT_EQ(failed->GetCommandCount(), 0u);
    EXPECT_TRUE(failed->GetStream().IsEmpty());
  }
}

TEST(RecorderTest, AClearIsClampedAndTruncatedToBytes) {
  vActionRecorder recorder;
  recorder.MemBarrier({});
  recorder.ClearFramebuffer({.stereoType = vStereoType::Right,
                             .color = {1.01f, 0.5f, -0.1f, NAN},
                             .depth = 1,
                             .stencil = 0x1AB,
                             .slice = 0x102,
                             .mask = 5});
  const vBlob& stream = recorder.GetStream();
  ASSERT_EQ(stream.Size(), 24u);
  // Colours are clamped, then truncated: 1.01 gives 255, 0.5 * 255 = 127.5 gives 127, and both
  // -0.1 and NaN give 0. Depth stays a float, 0x3F800000 with its low byte first. Stencil 0x1AB
  // keeps 0xAB, and slice 0x102 fills two bytes, 2 and 1.
  EXPECT_THAT(std::vector(stream.begin(), stream.begin() + 16),
              ElementsAre(4, 0, 0, 0, 255, 127, 0, 0, 0, 0, 0x80, 0x3F, 0xAB, 0x85, 2, 1));

  const vCommandData_ClearCurrentFBO multiview = {
      .slice = 0x102, .multiviewSliceCount = 3, .mask = vClearMask::Multiview};
  // With multiview the same 16 bits are split: the slice keeps only its low byte, 2, and the count
  // of 3 takes the high one.
  EXPECT_EQ(vPackedClear::Pack(multiview).slices, 0x0302);
}

TEST(RecorderTest, ADrawBlockHoldsTheLastCommandAndCanBeHandedOver) {
  vDrawRecorder first;
  first.Draw({1, 2});
  vDrawRecorder second(std::move(first));
  // Replaces the draw that came over from `first`; a block holds one command, not a list.
  second.DrawIndexedInstanced({1, 2, 3, 4, 5});
  const handlep<vRstDraw> draw = second.Detach();
  // After Detach the recorder has no block to write to, so this must neither reach `draw` nor
  // start a new one. The block now belongs to the test, which deletes it below.
  second.Dispatch({});

  EXPECT_EQ(static_cast<uint32_t>(draw->type), 23u);
  EXPECT_THAT(draw->action.words, ElementsAre(1, 2, 3, 4, 5));
  EXPECT_FALSE(second.GetCommand());
  vCmdGroupManager::Delete(draw);
}

template <class Word = uint32_t>
std::vector<Word> WordsOf(std::span<const std::byte> bytes) {
  // Rounds down: bytes that do not fill a last word are left out.
  std::vector<Word> words(bytes.size() / sizeof(Word));
  std::memcpy(words.data(), bytes.data(), words.size() * sizeof(Word));
  return words;
}

using CommandGroupTest = test::GraphicsTest;

TEST_F(CommandGroupTest, AGroupGivesItsCountAndCommandsUntilItIsDeleted) {
  vStateRecorder states;
  states.SetShaderPipeline({handletd<vShaderPipeline>(5)});
  states.SetDescriptorSet(vDescriptorSet::EBindPoint::Samplers, handletd<vDescriptorSet>(7));
  handletd<vRstState> state;
  ASSERT_EQ(vCmdGroupManager::CreateStateCommand(states, state), kStatusOk);
  // The count of 2 comes first, then opcode 6 with pipeline 5 and opcode 9 with set 7.
  EXPECT_THAT(WordsOf(vCmdGroupManager::GetCommandGroup(state)), ElementsAre(2, 6, 5, 9, 7));

  vPacketActionRecorder constants;
  constants.SetPushConstants({{0.5f, 1, 2, 4}});
  handletd<vRstPacketAction> packet;
  ASSERT_EQ(vCmdGroupManager::CreatePacketActionCommand(constants, packet, vCmdGroupManager::kFrameLifetime),
            kStatusOk);
  const std::vector<uint32_t> record = WordsOf(vCmdGroupManager::GetCommandGroup(packet));
  ASSERT_EQ(record.size(), 7u) << "the count, then one record of 24 bytes";
  EXPECT_THAT(std::span(record).first(2), ElementsAre(1, 31));
  EXPECT_THAT(WordsOf<float>(std::as_bytes(std::span(record).subspan(2, 4))), ElementsAre(0.5f, 1, 2, 4));

  handletd<vRstAction> nothing;
  // An empty recorder is no error: its group is the single word 0, and GetAction gives null for
  // it.
  ASSERT_EQ(vCmdGroupManager::CreateActionCommand(vActionRecorder(), nothing), kStatusOk);
  EXPECT_THAT(WordsOf(vCmdGroupManager::GetCommandGroup(nothing)), ElementsAre(0));
  EXPECT_EQ(vCmdGroupManager::GetAction(nothing), nullptr);

  // A deleted group serves until the commit ends; one made for the frame goes with it.
  vCmdGroupManager::Delete(state);
  vCmdGroupManager::NextFrame();
  EXPECT_FALSE(vCmdGroupManager::GetCommandGroup(state).empty());
  vGraphicsCore::Commit(0, true);
  EXPECT_TRUE(vCmdGroupManager::GetCommandGroup(state).empty());
  EXPECT_TRUE(vCmdGroupManager::GetCommandGroup(packet).empty());
  // Neither deleted nor made for the frame, this group outlives the commit, so the test has to
  // delete it itself.
  EXPECT_THAT(WordsOf(vCmdGroupManager::GetCommandGroup(nothing)), ElementsAre(0));
  vCmdGroupManager::Delete(nothing);
}

template <class Desc>
Desc Combine(const Desc& base, const Desc& override) {
  using namespace vRasterizerStructs_Override;
  return Resolve(base, override, ValueResolveMode::Defined, MaskResolveMode::Merge);
}

TEST(StateResolutionTest, DefinedFieldsAreTakenUnlessTheBaseProtectsThem) {
  using Desc = vRasterizerState::Desc;
  Desc base = Desc::Default();
  base.definedMask = base.protectedMask = Desc::kCullMode;
  Desc override;
  // Both fields are set, but the mask below names only depthBias, so the slope factor must not
  // come through.
  override.depthBias = override.depthSlopeFactor = 2;
  override.definedMask = Desc::kCullMode | Desc::kFillMode | Desc::kDepthBias;

  Desc expected = base;
  // Wireframe is what `override` holds without being assigned: a field counts as defined by its
  // mask bit, whatever its value. The cull mode is defined too, but the base protects it.
  expected.fillMode = vRasterizerState::FillMode::Wireframe;
  expected.depthBias = 2;
  expected.definedMask = override.definedMask;
  EXPECT_EQ(Combine(base, override), expected);
  EXPECT_EQ(Combine(base, Desc{}), base);
}

TEST(StateResolutionTest, FacesAndTargetsResolveFieldByField) {
  auto base = vDepthStencilState::Desc::Default();
  base.protectedMask = vDepthStencilState::Desc::kBackFace;
  vDepthStencilState::Desc override;
  // Each face carries its own mask. Only `func` is defined, so the front face keeps its write mask
  // of 255, and the protected back face keeps even its `func`.
  override.frontFace =
      override.backFace = {.func = vCompareFunc::Equal, .definedMask = vDepthStencilState::Face::kFunc};
  const auto depthStencil = Combine(base, override);
  EXPECT_EQ(depthStencil.frontFace.func, vCompareFunc::Equal);
  EXPECT_EQ(depthStencil.frontFace.writeMask, 255u);
  EXPECT_EQ(depthStencil.backFace.func, vCompareFunc::Always);

  vBlendState::Desc blended = {.renderTargetCount = 3};
  blended.renderTargets[2] = {.blendEnable = true, .definedMask = vBlendState::RenderTarget::kBlendEnable};
  const auto blend = Combine(vBlendState::Desc{}, blended);
  EXPECT_EQ(blend.renderTargetCount, 3);
  // Target 0 lies within the new count but has no defined field, so it has to come out as the
  // default.
  EXPECT_EQ(blend.renderTargets[0], vBlendState::RenderTarget::Default());
  EXPECT_TRUE(blend.renderTargets[2].blendEnable);
  EXPECT_EQ(blend.renderTargets[2].colorWriteMask, vBlendState::WriteAll);
}

}  // namespace
