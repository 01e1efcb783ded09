/*
 * Checks the state that a frame's draw commands are built from. A state context lists its states
 * by priority, and a push context points to one and changes it as materials are bound, while
 * numbering its commands from a 128-bit counter. Further tests cover how views come to share a
 * culling camera and how long the execute context ring leaves a context untouched. The push
 * context tests need the running engine for their render batch, materials and cameras; the state
 * list and the ring are tested without it.
 */
#include "frame/vExecuteContext.h"
#include "frame/vExecuteContextRing.h"
#include "frame/vPushContext.h"
#include "frame/vStateContext.h"
#include "support/EngineTest.h"

namespace {

using testing::ElementsAre;
using State = handletd<vRstState>;
using Priority = vStateContext::EPriority;

std::vector<uint32_t> StatesOf(const vStateContext& states) {
  // Only the first stateCount entries of the description are read. The local copy keeps the array
  // alive while the span looks into it.
  const vRenderCommand::Desc command = states.Describe(vPushContext(), vRstCommand::Draw, nullptr);
  std::vector<uint32_t> values;
  for (const State state : std::span(command.states).first(command.stateCount)) values.push_back(state.value);
  return values;
}

TEST(StateContextTest, ListsItsStatesByPriorityAndRefusesWhatDoesNotFit) {
  vStateContext states;
  states.SetInputAssembly(handletd<vRstMesh>(9));
  // With no state enabled the description stays without its mesh, even though one was set.
  EXPECT_FALSE(states.Describe(vPushContext(), vRstCommand::Draw, nullptr).mesh);

  const std::pair<uint32_t, int> enabled[] = {{1, 1}, {5, 5}, {3, 3}, {4, 3}, {1, 7}, {0, 7}, {8, 8}, {9, -1}};
  for (const auto& [state, priority] : enabled) states.EnableState(State(state), Priority{priority});
  // Enabling 1 again at priority 7 changes nothing, so it stays last. State 0 and the priorities 8
  // and -1 are refused, and the equals 3 and 4 keep their order of arrival.
  EXPECT_THAT(StatesOf(states), ElementsAre(5, 3, 4, 1));
  EXPECT_TRUE(states.Describe(vPushContext(), vRstCommand::Draw, nullptr).mesh);

  // The last state takes the place of a disabled one, and so overtakes its equals.
  states.DisableState(State(1));
  states.DisableState(State(77));
  // The stored order 1, 5, 3, 4 has become 4, 5, 3. Disabling the unknown state 77 had no effect.
  EXPECT_THAT(StatesOf(states), ElementsAre(5, 4, 3));

  for (uint32_t state = 10; state < 20; ++state) states.EnableState(State(state), Priority::Lowest);
  // The list holds eight states: three were there, five more fit, and 15 to 19 are refused.
  EXPECT_THAT(StatesOf(states), ElementsAre(5, 4, 3, 10, 11, 12, 13, 14));
}

class PushContextTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_context.stateContext = &m_states;
    m_context.deviceIndex = 0;
    m_context.renderBatch = vGraphicsCore::GetRenderBatch(vGraphicsCore::GetRenderingAPI(), 0);
  }

  // The push context keeps a raw pointer to this object, so it is declared first and destroyed
  // last.
  vStateContext m_states;
  vPushContext m_context;
};

TEST_F(PushContextTest, CommandsTakeTheirKeysFromOneCounter) {
  m_context.commandCounter = {UINT64_MAX, 4};
  m_states.ExecuteDraw(m_context, nullptr);
  EXPECT_EQ(vPushContext::PushRenderMode(m_context, ERenderMode::Color), ERenderMode::Color);
  // Neither a draw without states nor a switch to the current mode takes a key.
  EXPECT_EQ(m_context.commandCounter, (ZUN::vUInt128{UINT64_MAX, 4}));

  m_states.ClearCurrent(m_context, {});
  // Clearing takes two keys. The low half wraps from UINT64_MAX to 1 and carries into the high
  // half, 4 to 5.
  EXPECT_EQ(m_context.commandCounter, (ZUN::vUInt128{1, 5}));
  EXPECT_EQ(vPushContext::PushRenderMode(m_context, ERenderMode::Shadow), ERenderMode::Color);
  EXPECT_EQ(m_context.commandCounter, (ZUN::vUInt128{2, 5}));
}

TEST_F(PushContextTest, BindingSwapsOnlyTheStatesThatChange) {
  const Material material = TexturedMaterial(MakeTexture({test::pixels::kRed}));
  vRuntimeMaterial textured, empty;
  material->Prepare({}, {}, {}, textured, vColorMode::Linear);

  vPushContext::BindMaterial(m_context, textured);
  const handletd<vConstantsBlockSet> firstConstants = m_context.constantsBlockSet;
  vPushContext::BindMaterial(m_context, textured);
  EXPECT_THAT(StatesOf(m_states), ElementsAre(textured.stateCommand.value, textured.shader->stateCommand.value));
  EXPECT_EQ(m_context.statistics.shaderChanges, 1u);
  EXPECT_EQ(m_context.statistics.materialChanges, 1u);
  // The second bind changes no state and adds nothing to the statistics, yet it gets a fresh set
  // of constants.
  EXPECT_NE(m_context.constantsBlockSet, firstConstants);

  vPushContext::BindMaterial(m_context, empty);
  // A runtime material that was never prepared takes away both the shader's and the material's
  // state.
  EXPECT_THAT(StatesOf(m_states), ElementsAre());
  EXPECT_FALSE(m_context.constantsBlockSet);

  vPushContext::BindMaterial(m_context, textured);
  vPushContext::UnbindMaterial(m_context);
  EXPECT_THAT(StatesOf(m_states), ElementsAre());

  vPushContext::BindAutoFramebuffer({.pushContext = &m_context}, 0);
  EXPECT_EQ(TakeLog(), "vPushContext::BindAutoFramebuffer Invalid framebuffer index.\n");
}

TEST_F(PushContextTest, OnlyEqualViewsShareACullingCamera) {
  const auto indexOf = [&](vCamera* camera) {
    vCullingPass view;
    view.camera = camera;
    // The marker 99 shows whether AddCullingCamera wrote an index at all.
    view.cullingCameraIndex = 99;
    m_context.AddCullingCamera(&view);
    return view.cullingCameraIndex;
  };
  vCamera &twin = AddCamera(), &zoomed = AddCamera(), &otherSwapchain = AddCamera(), &culledElsewhere = AddCamera();
  zoomed.SetProjMatrix(ComputeOrthoMatrix(0, 1, 0, 1, 1, 3));
  otherSwapchain.SetSwapchainId(1);
  twin.SetCullingIndex(5);
  culledElsewhere.SetCullingIndex(0);
  // A culling index selects from this list. 0 sends culledElsewhere to otherSwapchain, while
  // twin's 5 is out of range and leaves twin to cull for itself.
  m_context.cameras = {&otherSwapchain};

  EXPECT_EQ(indexOf(nullptr), 99u);
  EXPECT_EQ(indexOf(&Camera()), 0u);
  EXPECT_EQ(indexOf(&twin), 0u);
  EXPECT_EQ(indexOf(&zoomed), 1u);
  EXPECT_EQ(indexOf(&culledElsewhere), 2u);
  // culledElsewhere already culls through this very camera, so both get index 2.
  EXPECT_EQ(indexOf(&otherSwapchain), 2u);
  EXPECT_THAT(std::span(m_context.cullingCameras), ElementsAre(&Camera(), &zoomed, &culledElsewhere));
}

TEST(ExecuteContextRingTest, KeepsAContextForThreeFrames) {
  vExecuteContext& context = vExecuteContextRing::Take();
  context.runtimeMaterials.Emplace();
  for (int frame = 1; frame < 3; ++frame) {
    vExecuteContextRing::NextFrame();
    EXPECT_NE(&vExecuteContextRing::Take(), &context);
    // The contents must survive until the ring comes round; they are cleared when Take hands the
    // context out again.
    EXPECT_EQ(context.runtimeMaterials.Count(), 1u);
  }
  vExecuteContextRing::NextFrame();
  EXPECT_EQ(&vExecuteContextRing::Take(), &context);
  EXPECT_TRUE(context.runtimeMaterials.IsEmpty());
  vExecuteContextRing::Terminate();
}

}  // namespace
