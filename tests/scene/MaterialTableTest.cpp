/*
 * Pushes materials into a material table and reads the constants blocks of the slots it returns,
 * to check what is shared, kept, rebuilt and freed. SetUp registers two semantics and loads an
 * effect with four blocks: a user parameter, a value per view, a value per material and a value
 * per node. The camera writer stores the camera's index in the request, so a value read back names
 * the camera that was used. ClearTableForFrame stands for the start of a new frame, after which a
 * test pushes again and compares. The last test covers the cache that hands out tables.
 */
#include <optional>
#include <utility>
#include <vector>

#include "effects/vSemanticContext.h"
#include "frame/vPushContext.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "passes/vPassThroughFactory.h"
#include "passes/vRenderPassDesc.h"
#include "scene/MaterialFixture.h"
#include "scene/vCamera.h"
#include "scene/vMaterialTable.h"
#include "scene/vMaterialTableCache.h"
#include "shaders/vShaderBuilder.h"

namespace {

using namespace test;
using namespace test::fx;
using Slot = vMaterialTable::Slot;

// The bindings follow the order in which SetUp declares the blocks: User, View, Own, PerNode.
constexpr uint32_t kUserBlock = 0;
constexpr uint32_t kViewBlock = 1;
constexpr uint32_t kMaterialBlock = 2;
constexpr uint32_t kNodeBlock = 3;

void WriteFloat(void* destination, float value) { std::memcpy(destination, &value, sizeof value); }

/// The place of the current camera among the request's, or -1.
void WriteCameraIndex(const vSemanticContext& context, void* destination) {
  const auto* found = context.cameras->Find(context.camera);
  WriteFloat(destination, found ? static_cast<float>(found - context.cameras->Data()) : -1.0f);
}

void WriteTwiceX(const vSemanticContext& context, void* destination) {
  float x = 0.0f;
  context.reserved->GetParameterFloat("x", x);
  WriteFloat(destination, 2.0f * x);
}

class MaterialTableTest : public MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    vSemanticManager::RegisterSemantic("CameraIndex", WriteCameraIndex, vSemanticManager::kPerView);
    vSemanticManager::RegisterSemantic("TwiceX", WriteTwiceX, vSemanticManager::kPerMaterial);
    m_effect = MakeEffect(Constants("User", Uniform("x", "float")) +
                              Constants("View", SemanticUniform("camera", "float", "CameraIndex")) +
                              Constants("Own", SemanticUniform("twice", "float", "TwiceX")) +
                              Constants("PerNode", SemanticUniform("world", "mat4x4", "WorldMatrix")) + Texture("map"),
                          "uPerNode.world * vTexture(map, vec2(uUser.x + uView.camera + uOwn.twice))");
    for (auto& camera : m_cameras) {
      camera = vCamera::CreateInstance();
      // Cameras are appended in array order, so m_cameras[2] is read back as 2. Culling uses
      // camera 0 unless a test changes it.
      m_context.cameras.Append(camera.Get());
    }
    m_context.cullingCameras.Append(m_cameras[0].Get());
    m_table.emplace(0);
  }

  void TearDown() override {
    // The table goes first, before the base class takes down what it was built on.
    m_table.reset();
    MaterialFixture::TearDown();
  }

  MaterialPtr NewMaterial(float x) {
    MaterialPtr material = vMaterial::CreateInstance(m_effect);
    material->SetParameterFloat("x", x);
    return material;
  }

  Slot Push(const MaterialPtr& material) { return m_table->PushMaterial(m_context, material.Get(), {}); }

  vConstantsBlock::Handle Block(Slot slot, uint32_t binding) {
    return m_table->GetMaterial(slot).constants.blocks[binding];
  }

  // Reads the first float of a block, which is enough because the blocks read here start with the
  // value under test. `view` picks the copy of one eye in multi-view.
  float Read(Slot slot, uint32_t binding, uint32_t view = 0) {
    float value = 0.0f;
    std::memcpy(&value, vGraphicsCore::MapConstantsBlock(nullptr, Block(slot, binding), 0, view), sizeof value);
    return value;
  }

  vEffect* m_effect = nullptr;
  std::array<ZUN::vRefPtr<vCamera>, 4> m_cameras;
  vPushContext m_context;
  std::optional<vMaterialTable> m_table;
};

TEST_F(MaterialTableTest, ViewBlocksAreSharedMaterialBlocksAreNotAndNodeBlocksAreLeftOut) {
  const MaterialPtr first = NewMaterial(1.0f);
  const MaterialPtr second = NewMaterial(5.0f);
  const Slot a = Push(first);
  const Slot b = Push(second);
  EXPECT_EQ(Push(first), a);
  EXPECT_EQ(Push(nullptr), vMaterialTable::kNoSlot);

  EXPECT_EQ(Read(a, kUserBlock), 1.0f);
  EXPECT_EQ(Read(b, kUserBlock), 5.0f);
  EXPECT_EQ(Read(a, kMaterialBlock), 2.0f);
  EXPECT_EQ(Read(b, kMaterialBlock), 10.0f);
  EXPECT_EQ(Block(a, kViewBlock), Block(b, kViewBlock));
  // (1 << 3) - 1 is 7: bits 0 to 2 are set for the user, view and material blocks, and the node
  // block's bit 3 is not.
  EXPECT_EQ(m_table->GetMaterial(a).constants.mask, (1u << kNodeBlock) - 1);

  // The next frame, and another request in the same one, see their own camera.
  const vConstantsBlock::Handle values = Block(a, kUserBlock);
  m_table->ClearTableForFrame();
  m_context.cullingCameras[0] = m_cameras[2].Get();
  EXPECT_EQ(Read(Push(first), kViewBlock), 2.0f);
  EXPECT_EQ(Block(a, kUserBlock), values);

  vPushContext other;
  other.cameras = m_context.cameras;
  other.cullingCameras.Append(m_cameras[3].Get());
  // No new frame was started for this push, so the view block has to depend on the request and not
  // just on the material: camera 3 is expected where the first request had 2.
  EXPECT_EQ(Read(m_table->PushMaterial(other, first.Get(), {}), kViewBlock), 3.0f);
}

TEST_F(MaterialTableTest, AChangedMaterialKeepsItsSlotAndRebuildsOnlyWhatChanged) {
  const MaterialPtr neighbour = NewMaterial(0.0f);
  const MaterialPtr material = NewMaterial(1.0f);
  Push(neighbour);
  const Slot slot = Push(material);
  // A reference, so the later checks see the record as rebuilt; `state` and `shader` are copies of
  // how it was.
  const vRuntimeMaterial& runtime = m_table->GetMaterial(slot).runtimeMaterial;
  const auto state = runtime.stateCommand;
  const vRuntimeShader* shader = runtime.shader;
  const auto nextFrame = [&] {
    m_table->ClearTableForFrame();
    EXPECT_EQ(Push(material), slot);
  };

  material->SetParameterFloat("x", 7.0f);
  nextFrame();
  EXPECT_EQ(Read(slot, kUserBlock), 7.0f);
  EXPECT_EQ(runtime.stateCommand, state);

  material->SetParameterTexture("map", MakeTexture().Get());
  nextFrame();
  EXPECT_TRUE(runtime.resourceDescriptorSet);
  EXPECT_EQ(runtime.shader, shader);

  material->EnableOption("Fog");
  nextFrame();
  EXPECT_NE(runtime.shader, shader);
  EXPECT_EQ(Read(slot, kUserBlock), 7.0f);
}

TEST_F(MaterialTableTest, AMaterialThatCannotBeDrawnHasASlotWithoutShader) {
  const MaterialPtr unknownTechnique = NewMaterial(1.0f);
  unknownTechnique->SetTechnique("Unknown");
  for (const MaterialPtr& material : {unknownTechnique, MaterialPtr(vMaterial::CreateInstance(nullptr))}) {
    // Such a material gets a slot like the others, so code that draws from the table has to look
    // at the shader before using the record.
    const PersistentRuntimeMaterial& record = m_table->GetMaterial(Push(material));
    EXPECT_EQ(record.runtimeMaterial.shader, nullptr);
    EXPECT_EQ(record.constants.mask, 0u);
  }
}

// The temporary material dies at the end of its comparison, so a table that matched by address
// alone could still read 1 for the material made with 2.
TEST_F(MaterialTableTest, AnEntryNeverServesALaterMaterialAtTheSameAddress) {
  // Each has the revision of the one before and, with most allocators, its address.
  for (const float x : {1.0f, 2.0f, 3.0f, 4.0f}) EXPECT_EQ(Read(Push(NewMaterial(x)), kUserBlock), x);
}

TEST_F(MaterialTableTest, MaterialsPushedInTurnsKeepTheirSlotsWhileOthersComeAndGo) {
  constexpr int kInTurns = 200, kMoreToGrowTheTable = 400;
  std::vector<MaterialPtr> materials, others;
  std::vector<Slot> slots;
  // Odd materials stay throughout; even ones are replaced by others of the same value.
  const auto valueOf = [](int i) { return static_cast<float>(i % 2 ? i : -i); };
  for (int i = 0; i < kInTurns; ++i) slots.push_back(Push(materials.emplace_back(NewMaterial(valueOf(i)))));
  const auto expectSlotsAndValues = [&] {
    for (int i = 0; i < kInTurns; ++i) {
      ASSERT_EQ(Push(materials[i]), slots[i]);
      EXPECT_EQ(Read(slots[i], kUserBlock), valueOf(i));
    }
  };
  expectSlotsAndValues();
  for (int i = 0; i < kMoreToGrowTheTable; ++i) Push(others.emplace_back(NewMaterial(0.5f)));
  expectSlotsAndValues();

  vArray<const vMaterial*> even;
  for (int i = 0; i < kInTurns; i += 2) even.Append(materials[i].Get());
  // Deletes 100 of the 200, whose slots are then open to new materials; the odd ones must keep
  // theirs.
  vMaterialTable::DeleteMaterialsEverywhere(even);
  for (int i = 0; i < kInTurns; i += 2) slots[i] = Push(materials[i] = NewMaterial(valueOf(i)));
  expectSlotsAndValues();
  EXPECT_EQ(m_table->GetNbMaterial(), static_cast<uint64_t>(kInTurns + kMoreToGrowTheTable));
}

TEST_F(MaterialTableTest, SlotsAreFreedByDeletionRefreshAndDeviceLoss) {
  const MaterialPtr materials[] = {NewMaterial(0.0f), NewMaterial(1.0f), NewMaterial(2.0f)};
  Push(materials[0]);
  Push(materials[1]);
  // The null and the material that was never pushed are passed over. Slots are reused last freed
  // first, and materials[1] comes last in the list, so its slot 1 is the next one handed out.
  vMaterialTable::DeleteMaterialsEverywhere({materials[0].Get(), nullptr, materials[2].Get(), materials[1].Get()});
  EXPECT_EQ(m_table->GetNbMaterial(), 0u);
  EXPECT_EQ(m_table->FindMaterial(materials[1].Get()), nullptr);
  EXPECT_EQ(Push(materials[1]), 1u) << "the slot freed last";
  EXPECT_EQ(Read(1, kUserBlock), 1.0f);

  vShaderBuilder::Instance()->Refresh(false);
  EXPECT_EQ(m_table->GetNbMaterial(), 0u);
  EXPECT_EQ(m_table->GetClearTimeStamp(), 1u);

  EXPECT_EQ(Read(Push(materials[2]), kUserBlock), 2.0f);
  vRasterizerManager::GetInstance()->RaiseEvent(vRasterizerManager::DeviceEvent::Restored);
  EXPECT_EQ(m_table->GetNbMaterial(), 1u);
  vRasterizerManager::GetInstance()->RaiseEvent(vRasterizerManager::DeviceEvent::Lost);
  EXPECT_EQ(m_table->GetNbMaterial(), 0u);
}

TEST_F(MaterialTableTest, InMultiViewEachEyeGetsItsOwnCameraOnlyForARequestsCamera) {
  vRasterizerManager::s_SLIVR = 1;
  m_context.stereo = true;
  m_context.leftEyeCamera = m_cameras[1].Get();
  m_context.rightEyeCamera = m_cameras[2].Get();
  const MaterialPtr material = NewMaterial(0.0f);
  const auto eyes = [&] {
    m_table->ClearTableForFrame();
    const Slot slot = Push(material);
    return std::pair(Read(slot, kViewBlock, 0), Read(slot, kViewBlock, 1));
  };

  EXPECT_EQ(eyes(), std::pair(1.0f, 2.0f));
  // The two numbers are places in the request's camera list, for the left and the right eye, and
  // take precedence over the eye cameras.
  m_cameras[0]->SetReplaceCameraOverride(3, 1);
  EXPECT_EQ(eyes(), std::pair(3.0f, 1.0f));
  m_context.passThroughContext = GetNullPassThroughContext();
  EXPECT_EQ(eyes(), std::pair(0.0f, 0.0f)) << "a pass-through context's updaters tell the eyes apart";
  m_context.passThroughContext = nullptr;
  // The list has four cameras, 0 to 3, so 4 is out of range; the override is then dropped for both
  // eyes, not just for the right one.
  m_cameras[0]->SetReplaceCameraOverride(3, 4);
  EXPECT_EQ(eyes(), std::pair(1.0f, 2.0f));

  const ZUN::vRefPtr<vCamera> shadowCamera = vCamera::CreateInstance();
  m_context.cullingCameras[0] = shadowCamera.Get();
  // The shadow camera is not in the request's list, so the writer stores -1, and both eyes get
  // this camera rather than their own.
  EXPECT_EQ(eyes(), std::pair(-1.0f, -1.0f));
}

TEST_F(MaterialTableTest, AnUpdaterThatCoversItsBlockReplacesTheWriters) {
  // Static, because a local struct cannot use the test's automatic variables and the counting
  // writer captures nothing.
  static bool s_covers = false;
  static int s_writes = 0;
  struct Updater : vConstantBufferUpdater {
    void Update(void*, uint32_t, uint32_t) override {}
    bool CoversWholeBlock() const override { return s_covers; }
  };
  vSemanticManager::RegisterRasterizerSemantic(
      "Late", [](const vSemanticContext&, const vDynamicCBDesc&) -> vConstantBufferUpdater* { return new Updater; });
  vSemanticManager::RegisterSemantic(
      "Counted", [](const vSemanticContext&, void*) { ++s_writes; }, vSemanticManager::kPerView);
  fx::WriteEffect(m_files, "updated",
                  Constants("Pose", Element("RASTERIZER_UPDATE", "Late") + SemanticUniform("x", "float", "Counted")),
                  "vec4(uPose.x)");
  const MaterialPtr material = CreateMaterial("updated");

  Push(material);
  EXPECT_EQ(s_writes, 1);
  s_covers = true;
  m_table->ClearTableForFrame();
  EXPECT_TRUE(Block(Push(material), 0));
  // Still 1: the block exists, but its writer has not run again because the updater now covers it.
  EXPECT_EQ(s_writes, 1);
}

TEST_F(MaterialTableTest, TheCacheKeysTablesByWhatIsDrawnAndDropsIdleOnes) {
  vMaterialTableCache cache;
  vRenderPassDesc elsewhere;
  elsewhere.viewport.width = 64;
  vRenderPassDesc otherStructure;
  otherStructure.resource = 1;
  vMaterialTable* table = cache.GetTable(0, {});
  // Passes that differ just in the viewport share a table; a different resource or slot index
  // gives another one.
  EXPECT_EQ(cache.GetTable(0, elsewhere), table);
  EXPECT_NE(cache.GetTable(0, otherStructure), table);
  EXPECT_NE(cache.GetTable(1, {}), table);
  EXPECT_EQ(cache.GetTable(vMaterialTableCache::kSlotCount, {}), nullptr);

  uint32_t frame = 0;
  const auto survives = [&](uint32_t idleFrames) {
    cache.GetTable(0, {})->ClearTable();  // marks it
    for (uint32_t count = 0; count < idleFrames; ++count) {
      cache.DeleteUnused(++frame, 0);
      // The repeated call has the same frame number and must not count as another idle frame, or
      // 51 frames would be taken for 102.
      cache.DeleteUnused(frame, 0);
    }
    // A dropped table is made anew with a time stamp of 0, so a value above 0 means that the
    // marked table is still there. It lasts through 51 idle frames and is gone after 52.
    return cache.GetTable(0, {})->GetClearTimeStamp() > 0;
  };
  EXPECT_TRUE(survives(51));
  EXPECT_FALSE(survives(52));
}

}  // namespace
