// Sizes, sharing and lifetimes of pass resources. A resource gets its GPU object only when a pass is prepared, so
// nothing here needs a device.

#include <gtest/gtest.h>

#include "kernel/vFormat.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"
#include "passes/vPassSystemRuntime.h"
#include "support/LogCapture.h"

namespace {

using Manager = vPassResourceManager;
using ResourceRef = ZUN::vRefPtr<vPassRuntimeResource>;
using Size = std::pair<int, int>;
using ZUN::HashName;

vPassSystemDesc ReadResources(const std::string& resources) {
  vPassSystemDesc desc;
  vPassSystemDesc::ReadResourceSetFromBuffer(desc, ("{\"Resources\": [" + resources + "]}").c_str());
  return desc;
}

// The keys come last in the object, so they must not end in a comma.
std::string Target(const char* name, const std::string& keys) {
  return ZUN::Format(R"({"Name": "%s", "Type": "RenderTarget", %s})", name, keys.c_str());
}

// The context also serves as the resource's name, so tests find the resource by hashing the
// context.
std::string HalfSizeTarget(const char* context) {
  return Target(context,
                ZUN::Format(R"("Context": "%s", "SizeReference": "BackBuffer", "Width": 0.5, "Height": 0.5)", context));
}

handletd<vRenderBuffer> CreateRenderBuffer(const vRenderBuffer::Desc& desc) {
  handletd<vRenderBuffer> handle;
  Manager::CreateRenderBuffer(desc, &handle);
  return handle;
}

Size SizeOf(const vPassRuntimeResource* resource) {
  // Starts at -1, so a missing resource gives (-1, -1), which no expected size equals.
  ZUN::vTVec2<int> size(-1, -1);
  if (resource) resource->GetSize(size);
  return {size.x, size.y};
}

class PassResourceManagerTest : public testing::Test {
 protected:
  static ZUN::vSmartPtr<vPassSystemRuntime> CreateRuntime(const std::string& resources,
                                                          handletd<vRenderBuffer> renderBuffer) {
    return vPassSystemRuntime::CreateInstance(ReadResources(resources), renderBuffer);
  }

  test::LogCapture m_log;
};

TEST_F(PassResourceManagerTest, RenderTargetSizesFollowTheirMode) {
  // Fixed sizes are cut to whole pixels (10.9 gives 10), while relative ones are rounded (half of
  // 1081 is 540.5 and gives 541). The nearest power takes 600 down to 512 but 700 up to 1024, so
  // the switch lies below the midpoint 768. The greater power is strictly greater: 64 gives 128.
  // Negative sizes, sizes too large, unknown references and cycles all give 0.
  const struct {
    const char* keys;
    Size base;
    Size expected;
  } kCases[] = {
      {R"("SizeMode": "FixedSize", "SizeReference": "BackBuffer", "Width": 10.9, "Height": 3)", {8, 8}, {10, 3}},
      {R"("Width": 10, "Height": 3)", {8, 8}, {10, 3}},
      {R"("SizeReference": "BackBufferLeft", "Width": 0.5, "Height": 0.5)", {1920, 1081}, {960, 541}},
      {R"("SizeReference": "Half", "Width": 0.5, "Height": 1)", {64, 64}, {16, 32}},
      {R"("SizeMode": "NearestPowerOf2", "SizeReference": "BackBuffer")", {600, 700}, {512, 1024}},
      {R"("SizeMode": "NearestPowerOf2", "SizeReference": "BackBuffer")", {0, 3}, {0, 4}},
      {R"("SizeMode": "GreaterPowerOf2", "SizeReference": "BackBuffer")", {64, 100}, {128, 128}},
      {R"("Width": -4, "Height": 1e20)", {8, 8}, {0, 0}},
      {R"("SizeReference": "BackBuffer", "Width": -1, "Height": 1e9)", {8, 8}, {0, 0}},
      {R"("SizeReference": "Nowhere", "Width": 1, "Height": 1)", {8, 8}, {0, 0}},
      {R"("SizeMode": "GreaterPowerOf2", "SizeReference": "Child")", {8, 8}, {0, 0}},
  };
  for (const auto& [keys, base, expected] : kCases) {
    // "Half" is 32 by 32 for a base of 64, from which Subject gets 16 by 32. Child refers to
    // Subject in each case, but a cycle arises only in the last, where Subject refers back. The
    // runtime must outlive the computation, which is given just a hash and looks the descriptions
    // up among those declared.
    const auto runtime = CreateRuntime(
        Target("Subject", keys) + "," + Target("Child", R"("SizeReference": "Subject", "Width": 1, "Height": 1)") +
            "," + Target("Half", R"("SizeReference": "BackBuffer", "Width": 0.5, "Height": 0.5)"),
        CreateRenderBuffer({}));
    ZUN::vTVec2<int> size(-1, -1);
    Manager::ComputeRenderTargetSize(HashName("Subject"), {base.first, base.second}, size);
    EXPECT_EQ(Size(size.x, size.y), expected) << keys;
  }
  // The cycle is reported once, and the cases before it must not report one.
  EXPECT_EQ(m_log.Count("the size of resource Child depends on itself (Child -> Subject -> Child)"), 1u);
}

TEST_F(PassResourceManagerTest, AResizeKeepsTheSecondSizeAndStepsOverFailedResources) {
  // SwapchainID 1 picks the second size, 20 by 10, which a resize to 32 by 16 must leave alone. ID
  // 2 does not exist: it is logged, and the resource follows the first size.
  const auto renderBuffer = CreateRenderBuffer({.width = 64, .height = 64, .secondWidth = 20, .secondHeight = 10});
  const char* keys = R"("Context": "BackBufferPersistent", "SizeReference": "BackBuffer", "Width": 1, "Height": 1)";
  const auto runtime = CreateRuntime(Target("Second", ZUN::Format(R"(%s, "SwapchainID": 1)", keys)) + "," +
                                         Target("Third", ZUN::Format(R"(%s, "SwapchainID": 2)", keys)) +
                                         R"(, {"Name": "Image", "Type": "Image", "Context": "BackBufferPersistent"})",
                                     renderBuffer);
  const vPassRuntimeResource* second = runtime->ResolveResource(HashName("Second"));
  const vPassRuntimeResource* third = runtime->ResolveResource(HashName("Third"));
  // This resource could not be created but remains declared, so the resize below comes across it
  // and has to go on to the others.
  EXPECT_EQ(runtime->ResolveResource(HashName("Image")), nullptr);

  Manager::ResizeRenderBuffer(renderBuffer, 32, 16);
  EXPECT_EQ(SizeOf(second), Size(20, 10));
  EXPECT_EQ(SizeOf(third), Size(32, 16));
  EXPECT_TRUE(m_log.Contains("resource Third has the invalid SwapchainID 2"));
}

TEST_F(PassResourceManagerTest, TheContextDecidesWhoSharesAResource) {
  // The columns say whether a second runtime gets the same object when it uses the same render
  // buffer, another buffer of equal size, or one of another size. "SharedTemporary" goes by size,
  // the back buffer contexts by the buffer itself, and a persistent resource of a runtime is not
  // shared even on the same buffer.
  const struct {
    const char* context;
    bool sameBuffer, sameSize, otherSize;
  } kCases[] = {
      {"Global", true, true, true},
      {"SharedTemporary", true, true, false},
      {"BackBufferTemporary", true, false, false},
      {"BackBufferPersistent", true, false, false},
      {"PassSystemRuntimePersistent", false, false, false},
  };
  for (const auto& [context, sameBuffer, sameSize, otherSize] : kCases) {
    const std::string resources = HalfSizeTarget(context);
    const uint32_t id = HashName(context);
    const auto renderBuffer = CreateRenderBuffer({.width = 8, .height = 8});
    const auto runtime = CreateRuntime(resources, renderBuffer);
    const auto sharesWith = [&](handletd<vRenderBuffer> other) {
      // The second runtime is a temporary that lives until the whole expression has been
      // evaluated, so both resources exist while their addresses are compared. If it died earlier,
      // a new object could reuse the address and look shared.
      return CreateRuntime(resources, other)->ResolveResource(id) == runtime->ResolveResource(id);
    };
    EXPECT_EQ(sharesWith(renderBuffer), sameBuffer) << context;
    EXPECT_EQ(sharesWith(CreateRenderBuffer({.width = 8, .height = 8})), sameSize) << context;
    EXPECT_EQ(sharesWith(CreateRenderBuffer({.width = 8, .height = 4})), otherSize) << context;
  }
}

TEST_F(PassResourceManagerTest, AnIdleTemporaryGoesAtTheEndOfTheFifthFrameAfterItsLastUse) {
  for (const char* context : {"SharedTemporary", "BackBufferTemporary"}) {
    const auto runtime = CreateRuntime(HalfSizeTarget(context), CreateRenderBuffer({.width = 8, .height = 8}));
    // The test's own reference makes the count readable after the manager lets go: 2 while the
    // manager holds the resource, 1 afterwards.
    const ResourceRef resource = runtime->ResolveResource(HashName(context));
    for (int frame = 0; frame < 3; ++frame) Manager::NextFrame();
    // Resolving counts as a use and starts the wait afresh; otherwise the three frames above would
    // shorten it.
    runtime->ResolveResource(HashName(context));

    // The first of these five calls ends the frame of the last use and the other four end the
    // frames after it, so the next call ends the fifth idle frame.
    for (int frame = 0; frame <= 4; ++frame) Manager::NextFrame();
    EXPECT_EQ(resource->GetReferenceCount(), 2u) << context;
    Manager::NextFrame();
    EXPECT_EQ(resource->GetReferenceCount(), 1u) << context;
  }
}

TEST_F(PassResourceManagerTest, DeclarationsAreCountedAndTheLatestDescriptionHolds) {
  const uint32_t id = HashName("Shared");
  vArray<uint32_t> ids;
  const auto declare = [&ids](int width) {
    const std::string keys = ZUN::Format(R"("Context": "Global", "Width": %d, "Height": 1)", width);
    return Manager::DeclareResourcesSet(ReadResources(Target("Shared", keys)).resources, ids);
  };
  EXPECT_EQ(declare(4), kStatusOk);
  EXPECT_EQ(declare(4), kStatusOk);
  // A differing description is reported as a failure, and yet it replaces the old one and counts
  // as a declaration. The width is therefore 8 below, and three calls are needed to undo the three
  // declarations.
  EXPECT_EQ(declare(8), kStatusFail);
  EXPECT_TRUE(m_log.Contains(ZUN::Format("Resource %x is already declared using a different desc.", id)));
  const ResourceRef resource = Manager::GetPassResourceGlobal(id);
  EXPECT_EQ(SizeOf(resource.Get()), Size(8, 1));

  for (int i = 0; i < 3; ++i) {
    // The resource is still held before each of the three calls, and released by the last. One
    // call more has nothing left to undo and fails.
    EXPECT_EQ(resource->GetReferenceCount(), 2u);
    EXPECT_EQ(Manager::UndeclareResourcesSet(ids), kStatusOk);
  }
  EXPECT_EQ(resource->GetReferenceCount(), 1u);
  EXPECT_EQ(Manager::GetDesc(id), nullptr);
  EXPECT_EQ(Manager::UndeclareResourcesSet(ids), kStatusFail);
}

TEST_F(PassResourceManagerTest, ADeletedRenderBufferServesItsRuntimesAndThenNeverAgain) {
  const vRenderBuffer::Desc desc{.sampleCount = 4, .width = 8, .height = 8};
  const auto renderBuffer = CreateRenderBuffer(desc);
  auto runtime = CreateRuntime("", renderBuffer);
  Manager::DeleteRenderBuffer(renderBuffer);
  // A runtime still uses the deleted buffer, so the handle goes on working for updates and
  // compatibility checks.
  runtime->Update({}, renderBuffer);
  EXPECT_EQ(runtime->GetWidth(), 8u);
  EXPECT_TRUE(Manager::CheckCompatibility(renderBuffer, {.sampleCount = 4}));
  EXPECT_FALSE(Manager::CheckCompatibility(renderBuffer, {.sampleCount = 1}));
  EXPECT_FALSE(m_log.Contains("invalid render buffer"));

  // With its last user gone, the buffer is really released and the handle becomes stale.
  runtime = nullptr;
  // A new buffer in the old slot must still get a different handle, or the stale one would reach a
  // stranger's buffer.
  for (int i = 0; i < 100; ++i) EXPECT_NE(CreateRenderBuffer(desc), renderBuffer);  // one of them takes its slot
  // Even the buffer's own description does not match through a stale handle.
  EXPECT_FALSE(Manager::CheckCompatibility(renderBuffer, desc));
  Manager::ResizeRenderBuffer(renderBuffer, 4, 4);
  EXPECT_TRUE(m_log.Contains(ZUN::Format("Trying to resize an invalid render buffer. Handle %u.", renderBuffer.value)));
  EXPECT_FALSE(Manager::GetFramebuffer({}));
  EXPECT_TRUE(m_log.Contains("Trying to get FB from an invalid render buffer."));
}

}  // namespace
