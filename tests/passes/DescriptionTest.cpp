// Reading pass systems, and building runtimes from them. Nothing here needs a device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/Engine.h"
#include "kernel/vFormat.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"
#include "passes/vPassView.h"
#include "shaders/vShaderOptions.h"
#include "support/FailingAllocator.h"
#include "support/HostCost.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using testing::ElementsAre;
using ZUN::HashName;
using ResourceDesc = vPassSystemResourceDesc;

/// A host's own pass type, which shows what the shared readers made of its keys.
class ProbePass : public vPassBase {
 public:
  // What Read leaves in the description for _Create. The view and the parameter lists are kept
  // here as records, and _Create turns them into the live members of the pass.
  struct ProbeHeader : Header {
    vPassView::Header view;
    vMaterialParameterList::Record direct;
    vMaterialParameterList::Record fromSource;
  };

  // The header is appended first, because every reader after it fills a part of it. A key group
  // that is read here needs its counterpart in _Create, or the built pass never shows it.
  static void Read(const vPassReadContext& context) {
    auto* header = context.AppendPass<ProbeHeader>();
    _ReadCommon(context, *header);
    _ReadFramebuffer(context, *header);
    vPassView::Read(context, header->view);
    vPassSystemUtils::ReadMaterialParameters(context, header->direct, header->fromSource);
  }

  vPassView view;
  vMaterialParameterList direct;
  vMaterialParameterList fromSource;

 private:
  // Mirrors Read step by step: each part of the header that a shared reader filled goes to the
  // shared creator that belongs to it.
  void _Create(const vPassCreationContext& context) override {
    const auto& header = *context.GetHeader<ProbeHeader>();
    _CreateCommon(context, header);
    _CreateFramebuffer(context, header);
    view.Create(context, header.view);
    direct = vPassSystemUtils::CopyParameterList(context, header.direct);
    fromSource = vPassSystemUtils::CopyParameterList(context, header.fromSource);
  }
};

// m_desc lives as long as the test, so filters and resources that a test reads first are still
// there when Build adds the layers and makes the runtime.
class PassDescriptionTest : public testing::Test {
 protected:
  PassDescriptionTest() {
    example::RegisterPassTypes();
    // Has to come before any Build that names "Probe": a pass whose action has no registered type
    // is logged and left out, and then BuildProbe would have no pass to return.
    vPassFactory::Register<ProbePass>("Probe");
    vPassResourceManager::CreateRenderBuffer({.width = 64, .height = 32}, &m_renderBuffer);
  }

  // Wraps the passes in a single layer, so that layer is always number 0 of the runtime. Several
  // passes are given as one string with commas between them.
  void Build(const std::string& passes) {
    vPassSystemDesc::ReadLayersConfigFromBuffer(m_desc, ("{\"Main\": [" + passes + "]}").c_str());
    m_runtime = vPassSystemRuntime::CreateInstance(m_desc, m_renderBuffer);
  }

  // The keys need at least one member, as the comma before them is already written. The cast is
  // unchecked and relies on "Probe" being the only action here. The reference belongs to
  // m_runtime, so it must not be used after the next Build replaces that runtime.
  const ProbePass& BuildProbe(const std::string& keys) {
    Build(R"({"Action": "Probe", )" + keys + "}");
    return static_cast<const ProbePass&>(*m_runtime->GetLayerConfig(0)[0]);
  }

  std::vector<uint32_t> PassCounts() const {
    std::vector<uint32_t> counts;
    for (const vLayerConfig& layer : m_desc.layers) counts.push_back(layer.records.Count());
    return counts;
  }

  test::LogCapture m_log;
  vPassSystemDesc m_desc;
  handletd<vRenderBuffer> m_renderBuffer;
  ZUN::vSmartPtr<vPassSystemRuntime> m_runtime;
};

// Inserts the slots in the order given, which is the order in which the expected hash texts below
// spell them.
GlobalParametersTable2 MakeTable(std::initializer_list<std::pair<const char*, uint32_t>> slots) {
  GlobalParametersTable2 table;
  for (const auto& [name, slot] : slots) table.slots.Insert(name, slot);
  return table;
}

TEST(PassParametersTest, HandlesAreContentHashesAndNeverShareATable) {
  // A table without slots has the handle value 0.
  EXPECT_EQ(vPassParameters::CreatePassParameters({}).value, 0u);

  // The hash is taken over each name followed by its slot, without separators: Shadow, 3, Env, 12.
  const vPassParameters::Handle expected(HashName("Shadow3Env12"));
  // Asked before the table is created: a handle that nothing has registered yet gives an empty
  // table.
  EXPECT_TRUE(vPassParameters::GetTable(expected).slots.IsEmpty());
  EXPECT_EQ(vPassParameters::CreatePassParameters(MakeTable({{"Shadow", 3}, {"Env", 12}})), expected);
  EXPECT_EQ(vPassParameters::GetTable(expected).highestSlot, 12u);

  // "A1" at slot 2 and "A" at slot 12 both spell "A12", so their content hashes are equal. The
  // second table has to get a handle of its own, or one pass would read the other's slots.
  const auto first = vPassParameters::CreatePassParameters(MakeTable({{"A1", 2}}));
  const auto second = vPassParameters::CreatePassParameters(MakeTable({{"A", 12}}));
  ASSERT_NE(first, second);
  EXPECT_EQ(*vPassParameters::GetTable(first).slots.Find("A1"), 2u);
  EXPECT_EQ(*vPassParameters::GetTable(second).slots.Find("A"), 12u);
  // Creating the displaced table again must find the handle it was given, not take a third one.
  EXPECT_EQ(vPassParameters::CreatePassParameters(MakeTable({{"A", 12}})), second);
}

TEST_F(PassDescriptionTest, LayersKeepWhatCanBeRead) {
  // An element that is no object, such as the 5, ends the reading: Blit and layer B after it are
  // lost, which leaves {1}. An unknown or missing action costs only its own pass. A first member
  // that is no array, a top-level array or a text that is cut off gives no layers at all.
  const struct {
    const char* json;
    std::vector<uint32_t> passCounts;
  } kCases[] = {
      {R"({"A": [], "B": [{"Action": "Clear"}]})", {0, 1}},
      {R"({"A": [{"Action": "Clear"}, 5, {"Action": "Blit"}], "B": []})", {1}},
      {R"({"A": [{"Action": "Sparkle"}, {}, {"Action": "Blit"}]})", {1}},
      {R"({"Version": 1, "A": []})", {}},
      {R"([[{"Action": "Clear"}]])", {}},
      {R"({"A": [{"Action": "Cle)", {}},
      {R"({"A": [], "A": [{"Action": "Clear"}]})", {0, 1}},
  };
  // All cases read into the same description, so each one also shows that a read replaces the
  // layers of the one before.
  for (const auto& [json, passCounts] : kCases) {
    vPassSystemDesc::ReadLayersConfigFromBuffer(m_desc, json);
    EXPECT_EQ(PassCounts(), passCounts) << json;
  }
  // Still the last case, where "A" is given twice. Both layers are kept, but the name leads to the
  // later one, number 1.
  EXPECT_EQ(*m_desc.layerNames.Find("A"), 1u);
  EXPECT_EQ(m_desc.layerNames.Count(), 1u);
  EXPECT_TRUE(m_log.Contains("vPassSystem::Read : unable to find pass type Sparkle"));
}

TEST_F(PassDescriptionTest, BadFilesAreLoggedByNameAndEmptyTheirPart) {
  const test::TempDir files;
  vPassSystemDesc::ReadFiltersFromFile(m_desc, files.Write("good.json", R"({"Filters": ["A", "B"]})").c_str());
  // Shows that there is something to lose before the broken file is read.
  EXPECT_STREQ(m_desc.filters.GetName(1), "B");

  vPassSystemDesc::ReadFiltersFromFile(m_desc, files.Write("broken.json", R"({"Filters": ["A", )").c_str());
  vPassSystemDesc::ReadResourceSetFromFile(m_desc, files.PathOf("absent.json").c_str());
  // Even the "A" that stands before the break is not kept.
  EXPECT_EQ(m_desc.filters.Count(), 0u);
  EXPECT_TRUE(m_log.Contains("broken.json"));
  EXPECT_TRUE(m_log.Contains("absent.json"));
}

TEST_F(PassDescriptionTest, ReadingSaysWhenMemoryRanOut) {
  using Read = bool (*)(vPassSystemDesc&, const char*);
  const struct {
    Read read;
    const char* json;
  } kCases[] = {
      {vPassSystemDesc::ReadFiltersFromBuffer, R"({"Filters": ["A", "B"]})"},
      {vPassSystemDesc::ReadLayersConfigFromBuffer, R"({"Main": [{"Action": "Clear"}, {"Action": "Blit"}]})"},
      {vPassSystemDesc::ReadResourceSetFromBuffer, R"({"Resources": [{"Name": "Color", "Type": "RenderTarget"}]})"},
  };
  for (const auto& [read, json] : kCases) {
    // Fails allocation 0, then 1 and so on, until a read finishes without reaching the failing
    // one. A read that makes three allocations takes four rounds: three that must return false,
    // and a last one that must return true.
    for (uint64_t failing = 0;; ++failing) {
      // Fresh in each round, so that memory kept from an earlier read cannot lower the number of
      // allocations. It is made before the allocator, which leaves its construction out of the
      // count.
      vPassSystemDesc desc;
      const test::FailingAllocator allocator(failing);
      const bool isRead = read(desc, json);
      EXPECT_EQ(isRead, !allocator.HasFailed()) << json << ", allocation " << failing;
      if (!allocator.HasFailed()) break;
    }
  }

  // Read while memory is still to be had, so that the loop below fails only allocations of
  // CreateInstance.
  vPassSystemDesc::ReadLayersConfigFromBuffer(m_desc, R"({"Main": [{"Action": "Clear"}, {"Action": "Clear"}]})");
  for (uint64_t failing = 0;; ++failing) {
    const test::FailingAllocator allocator(failing);
    const ZUN::vSmartPtr<vPassSystemRuntime> runtime = vPassSystemRuntime::CreateInstance(m_desc, m_renderBuffer);
    // Running out of memory has to give no runtime at all, not one that lacks some of its passes.
    EXPECT_EQ(runtime.Get() != nullptr, !allocator.HasFailed()) << "allocation " << failing;
    if (!allocator.HasFailed()) {
      EXPECT_EQ(runtime->GetLayerConfig(0).Count(), 2u);
      break;
    }
  }
  m_log.Clear();
}

// Each pass's header used to be appended by growing the layer's blob to its exact size: 3,000 scene passes took 24 s.
TEST_F(PassDescriptionTest, ALargePassSystemLoadsInTimeInProportionToItsSize) {
  constexpr int kPasses = 30'000;
  std::string passes;
  for (int i = 0; i < kPasses; ++i) {
    // Names and "Ignored" keys differ from pass to pass, so work that is done per distinct name or
    // unread key grows with the count too. The targets repeat over eight names, Color0 to Color7.
    passes += ZUN::Format(R"(%s{"Action": "RenderSceneGraph", "Name": "Scene%d", "Filters": ["A"], "Ignored%d": 1,)"
                          R"( "RenderTargets": ["Color%d"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1})",
                          i == 0 ? "" : ",", i, i, i % 8);
  }
  test::ExpectBoundedCost([&] {
    Build(passes);
    // Returns from the lambda only, which is enough to keep a null runtime from being used on the
    // next line.
    ASSERT_TRUE(m_runtime);
    EXPECT_EQ(m_runtime->GetLayerConfig(0).Count(), static_cast<uint32_t>(kPasses));
  });
  m_log.Clear();
}

TEST_F(PassDescriptionTest, ResourceSetsFallBackToDefaults) {
  vPassSystemDesc::ReadResourceSetFromBuffer(m_desc, R"({"Resources": [
    {"Name": "Color", "Type": "RenderTarget", "Context": "Glboal", "Format": "R16_FLOAT", "Access": "readWrite",
     "SizeReference": "BackBuffer", "ViewOf": "Ignored", "ViewFirstMip": 2},
    {"Name": "Noise", "Type": "Texture", "Context": "Global", "File": "Noise.png"},
    {"Name": "Odd", "Type": "Hologram"}],
    "PassSlots": [{"Name": "A", "Slot": 2}, {"Name": "A", "Slot": 5}, {"Name": "B"}]})");

  ASSERT_EQ(m_desc.resources.Count(), 3u);
  // The misspelt "Glboal" falls back to PassSystemRuntimePersistent, and the size mode and target
  // type that are not given take their defaults. The two view keys leave no trace in the expected
  // value.
  EXPECT_EQ(m_desc.resources[0], (ResourceDesc{.name = HashName("Color"),
                                               .type = ResourceDesc::EType::RenderTarget,
                                               .context = ResourceDesc::EContext::PassSystemRuntimePersistent,
                                               .renderTarget = {.sizeReference = HashName("BackBuffer"),
                                                                .sizeMode = ResourceDesc::ESize::ScaleParent,
                                                                .target = vTexture::Type::Texture2D,
                                                                .format = vTextureFormat::R16_FLOAT,
                                                                .access = vImage::Desc::Access::ReadWrite}}));
  // The file name is kept in upper case.
  EXPECT_EQ(m_desc.resources[1], (ResourceDesc{.name = HashName("Noise"),
                                               .type = ResourceDesc::EType::Texture,
                                               .context = ResourceDesc::EContext::Global,
                                               .texture = {.file = "NOISE.PNG"}}));
  // A resource of an unknown type keeps its place in the list, which is why three are counted
  // above.
  EXPECT_EQ(m_desc.resources[2].type, ResourceDesc::EType::Unknown);
  // The first slot of A, 2, wins over the later 5, and B without a slot gets 0.
  EXPECT_EQ(m_desc.passSlots.value, HashName("A2B0"));

  // With "PassSlots" as the first key the resources are not read and the list ends up empty, while
  // the pass slots of the earlier read stay.
  vPassSystemDesc::ReadResourceSetFromBuffer(m_desc, R"({"PassSlots": [], "Resources": [{"Name": "Late"}]})");
  EXPECT_TRUE(m_desc.resources.IsEmpty());
  EXPECT_EQ(m_desc.passSlots.value, HashName("A2B0"));
}

TEST_F(PassDescriptionTest, UndeclaredResourcesAreLoggedByName) {
  vPassSystemDesc::ReadResourceSetFromBuffer(m_desc, R"({"Resources": [
    {"Name": "Half", "Type": "RenderTarget", "SizeReference": "Ful"}, {"Name": "Odd", "Type": "Hologram"}]})");
  Build(R"({"Action": "Blit", "Name": "Show", "Src": "Hlaf", "Dst": "BackBuffer"})");

  EXPECT_TRUE(m_log.Contains("pass Show uses the undeclared resource Hlaf"));
  EXPECT_TRUE(m_log.Contains("resource Half refers to the undeclared resource Ful"));
  EXPECT_EQ(m_log.Count("Odd"), 1u) << "told once, by the reader";
  // The back buffer can be named without a declaration, so it must not be reported.
  EXPECT_FALSE(m_log.Contains("BackBuffer"));
}

TEST_F(PassDescriptionTest, OnlyTheFirst64FiltersHaveBitsAndAnUnknownOneEndsItsList) {
  // Makes 65 names, F0 to F64, one more than a 64-bit mask has bits.
  std::string names = R"("F0")";
  for (int i = 1; i <= 64; ++i) names += ZUN::Format(R"(, "F%d")", i);
  vPassSystemDesc::ReadFiltersFromBuffer(m_desc, ("{\"Filters\": [" + names + "]}").c_str());
  const ProbePass& pass = BuildProbe(R"("Filters": ["F1", "F64", "F2"], "RequiredFilters": ["F63", "F0"])");

  // F1 sets bit 1. F64 has no bit and ends the list, so F2 after it is not added; with it the mask
  // would be 0b110.
  EXPECT_EQ(pass.view.filterMask, 0b10u);
  // F63 takes the highest bit and F0 the lowest, so the mask must be shifted as a 64-bit number.
  EXPECT_EQ(pass.view.requiredFilterMask, uint64_t{1} << 63 | 1);
  EXPECT_EQ(m_log.Count("You can declare max 64 filters"), 1u);
  EXPECT_TRUE(m_log.Contains("CombineFilters: Unable to find filter: F64"));
  // The filter without a bit still has its name; only an index past the last name gives null.
  EXPECT_STREQ(m_runtime->GetFilterName(64), "F64");
  EXPECT_EQ(m_runtime->GetFilterName(65), nullptr);
  // Build makes one layer, and an index past it gives an empty layer.
  EXPECT_TRUE(m_runtime->GetLayerConfig(1).IsEmpty());
}

TEST_F(PassDescriptionTest, SkipFlagsCountFromOne) {
  const std::bitset<64> all = ~std::bitset<64>();
  // Flag 1 is bit 0 and flag 64 is bit 63. Each is tested with only its bit set and then with
  // every other bit set, so a flag that is off by one fails both ways.
  for (const auto& [flag, bit] : {std::pair{1, 0}, {64, 63}}) {
    const ProbePass& pass = BuildProbe(ZUN::Format(R"("SkipFlag": %d)", flag));
    EXPECT_TRUE(pass.IsSkipped(std::bitset<64>().set(bit)));
    EXPECT_FALSE(pass.IsSkipped(std::bitset<64>(all).reset(bit)));
  }
  // Numbers outside 1 to 64 give the pass no flag, so it runs even when all bits are set.
  for (const int flag : {0, 65, -1}) EXPECT_FALSE(BuildProbe(ZUN::Format(R"("SkipFlag": %d)", flag)).IsSkipped(all));
}

TEST_F(PassDescriptionTest, ShaderOptionsSurviveEveryAlignmentAndANamelessElement) {
  for (const char* name : {"", "a", "ab", "abc"}) {  // shifts the list in the pool
    const ProbePass& pass = BuildProbe(ZUN::Format(
        R"("Name": "%s", "ShaderOptions": [{"Name": "Fog"}, {"Value": 9}, {"Name": "Taps", "Value": 7}])", name));
    // Fog has no value and gets 1, and the element without a name is dropped along with its 9.
    EXPECT_EQ(pass.view.shaderOptions, vShaderOptions::Create({{"Fog", 1}, {"Taps", 7}}));
  }
}

TEST_F(PassDescriptionTest, MaterialParametersSplitIntoValuesAndDataSources) {
  const ProbePass& pass = BuildProbe(R"("MaterialParameters": [
    {"Type": "Float3", "Name": "Tint", "Value": [1, 0.5, 0, 99]},
    {"Type": "Float", "Name": "Time", "DataSource": "Clock", "Value": 3},
    {"Type": "Bool", "Name": "On", "Value": true},
    {"Type": "Colour", "Name": "N", "Value": -2}])");

  // The argument only supplies the type and size to read. An entry's value is a byte offset into
  // the block, and copying the bytes avoids relying on their alignment.
  const auto valueOf = [&]<class T>(uint32_t index, T value) {
    std::memcpy(&value, pass.direct.block.Data() + pass.direct.entries[index].value, sizeof value);
    return value;
  };
  ASSERT_EQ(pass.direct.entries.Count(), 3u);
  // "Tint" and its terminator take five bytes, and the value starts at 8. Its three floats take
  // twelve bytes, so the name of the next entry starts at 20.
  EXPECT_EQ(pass.direct.entries[0].value, 8u);
  // Float3 takes three numbers; the 99 after them is ignored.
  EXPECT_THAT(valueOf(0, std::array<float, 3>()), ElementsAre(1, 0.5f, 0));
  EXPECT_EQ(pass.direct.entries[1].name, 20u);
  EXPECT_TRUE(valueOf(1, false));
  // The unknown type "Colour" is read as an Int.
  EXPECT_EQ(pass.direct.entries[2].type, vEffectParameter::Type::Int);
  EXPECT_EQ(valueOf(2, 0), -2);

  ASSERT_EQ(pass.fromSource.entries.Count(), 1u);
  EXPECT_EQ(pass.fromSource.entries[0].dataSource, HashName("Clock"));
  // The data source supplies the value, so the 3 in the text is not stored.
  EXPECT_EQ(pass.fromSource.entries[0].value, kNoPoolOffset);
}

TEST_F(PassDescriptionTest, ExtraColourTargetsGiveWayToTheDepthTarget) {
  const ProbePass& pass =
      BuildProbe(R"("RenderTargets": ["0", "1", "2", "3", "4", "5", "6", "7", "8"], "DepthStencilTarget": "Z")");
  const vArray<uint32_t>& ids = pass.GetResources().GetResourceIds();
  // Nine colour targets and a depth target compete for eight places. The depth target takes the
  // last, so colours 7 and 8 are dropped.
  ASSERT_EQ(ids.Count(), 8u);
  EXPECT_EQ(ids[6], HashName("6"));
  EXPECT_EQ(ids[7], HashName("Z"));
  EXPECT_TRUE(m_log.Contains("more than 8 attachments"));

  // "BackBufferZ" only begins like the back buffer's name. It counts as an offscreen target, and
  // mixing the two is reported.
  BuildProbe(R"("RenderTargets": ["BackBuffer"], "DepthStencilTarget": "BackBufferZ")");
  EXPECT_TRUE(m_log.Contains("a FB cannot combine BackBuffers with offscreen render targets."));
}

TEST_F(PassDescriptionTest, FaultyBindingsAndStatesAreLoggedAndDropped) {
  Build(R"({"Action": "RenderSceneGraph", "PassStates": "Additive", "ResourcesBinding": [
    {"Type": "Nope", "Name": "A", "Slot": 1}, {"Type": "Texture", "Slot": 1}, {"Type": "Texture", "Name": "B"},
    {"Type": "Texture", "Name": "C", "Slot": 3}]})");

  // The first three bindings each have one fault, in type, name and slot in turn, so only C is
  // left.
  EXPECT_THAT(m_runtime->GetLayerConfig(0)[0]->GetResources().GetResourceIds(), ElementsAre(HashName("C")));
  for (const char* fault : {"type", "name", "slot"})
    EXPECT_EQ(m_log.Count(ZUN::Format("Incorrect resource binding %s in pass RenderSceneGraph", fault)), 1u);
  EXPECT_TRUE(m_log.Contains("Incorrect PassStates in pass RenderSceneGraph"));
}

}  // namespace
