/*
 * Pins down when the pools, the small array and the GPU memory accounts reuse, release or refuse
 * memory. Reuse shows in addresses and indices, destruction in reference counts. The GPU memory
 * tests work on one instance for the whole process, so what they set there outlasts them unless
 * they undo it.
 */
#include <gmock/gmock.h>

#include "core/vCPUBufferPool.h"
#include "core/vGPUMemoryParameters.h"
#include "core/vObjectPool.h"
#include "core/vRecyclePool.h"
#include "core/vSmallArray.h"
#include "core/vSortOrder.h"
#include "kernel/vProfilerManager.h"

namespace {

using MemoryType = vGPUMemoryParameters::MemoryType;

TEST(CPUBufferPool, ReusesExactSizesAndFreesIdleBlocksAtTheSixthStep) {
  const auto pool = vCPUBufferPool::Create();
  const auto held = pool->AllocateBuffer(256);
  // The temporary owner dies with this statement and gives the block back. The bare pointer is
  // kept for comparing addresses and is not read through.
  const void* released = pool->AllocateBuffer(256).get();
  EXPECT_NE(released, held.get());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(released) % 64, 0);
  EXPECT_NE(pool->AllocateBuffer(255).get(), released);
  EXPECT_EQ(pool->AllocateBuffer(256).get(), released);
  // This is 2^32 bytes, one more than 32 bits can express, and the pool answers with null.
  EXPECT_EQ(pool->AllocateBuffer(uint64_t{4} << 30), nullptr);

  for (int step = 0; step < 5; ++step) pool->DecreaseLifetime();
  // The held block, the released one of 256 bytes and the one of 255.
  EXPECT_EQ(pool->GetBufferCount(), 3);
  pool->DecreaseLifetime();
  EXPECT_EQ(pool->GetBufferCount(), 1);
}

TEST(CPUBufferPool, LivesAsLongAsABlockIsOut) {
  auto pool = vCPUBufferPool::Create();
  const std::weak_ptr<vCPUBufferPool> watcher = pool;
  // The exchange empties pool and leaves its reference in a temporary, so after this line the
  // block alone keeps the pool alive.
  auto block = std::exchange(pool, nullptr)->AllocateBuffer(16);
  EXPECT_FALSE(watcher.expired());
  block.reset();
  EXPECT_TRUE(watcher.expired());
}

TEST(RecyclePool, DestroysWithTheLastReferenceAndReusesThatPlaceFirst) {
  const auto witness = std::make_shared<int>();
  vRecyclePool<std::shared_ptr<int>> pool;
  auto first = pool.Acquire(), second = pool.Acquire();
  *first = *second = witness;
  auto copy = second;

  first = {};
  second = {};
  // One count is the witness itself, the other the object that copy still refers to; the first
  // object is already destroyed.
  EXPECT_EQ(witness.use_count(), 2);
  copy = {};
  EXPECT_EQ(witness.use_count(), 1);

  const auto reused = pool.Acquire();
  // Place 0 was freed before place 1, so the last one freed is taken first.
  EXPECT_EQ(reused.GetIndex(), 1);
  // The place is reused but not its content: the object starts out as a null pointer.
  EXPECT_EQ(*reused, nullptr);
}

TEST(ObjectPool, ReusesTheSlotFreedLastAndTellsTheSanitizerOfAUseAfterIt) {
  vObjectPool<uint64_t, 4> pool;
  uint64_t* first = pool.Create(1u);
  uint64_t* second = pool.Create(2u);
  pool.Destroy(first);
  EXPECT_EQ(pool.Create(3u), first);
  pool.Destroy(second);
#if defined(__SANITIZE_ADDRESS__)
  // The volatile read keeps the compiler from dropping an access whose value nobody uses.
  EXPECT_DEATH((void)*static_cast<volatile uint64_t*>(second), "use-after-poison");
#endif
  pool.Destroy(first);
}

TEST(SmallArray, MovesToTheHeapWithItsSeventeenthElement) {
  vSmallArray array;
  array.Resize(16, 1);
  EXPECT_EQ(array.Capacity(), 16);
  array.Resize(17, 2);
  // The array grows to exactly the size asked for, and the fill value goes to the new element
  // alone.
  EXPECT_EQ(array.Capacity(), 17);
  EXPECT_EQ(std::count(array.begin(), array.end(), 1), 16);
  EXPECT_EQ(array[16], 2);
}

TEST(EnumRegistry, IsCaseSensitiveAndKeepsTheDefault) {
  vSortOrder::Type order = vSortOrder::StateSort;
  EXPECT_FALSE(ZUN::LookupEnum("backtofront", &order));
  EXPECT_EQ(order, vSortOrder::StateSort);
  EXPECT_TRUE(ZUN::LookupEnum("BackToFront", &order));
  EXPECT_EQ(order, vSortOrder::BackToFront);
}

TEST(GPUMemory, KeepsEachTypesAccountAndTellsTheHost) {
  struct Host : vGPUMemoryParameters::Callback {
    MOCK_METHOD(void, OnConstraintsEnabled, (MemoryType), (override));
    MOCK_METHOD(void, OnConstraintsDisabled, (MemoryType), (override));
    virtual ~Host() = default;
  } host;
  vGPUMemoryParameters& memory = vGPUMemoryParameters::GetInstance();
  EXPECT_TRUE(memory.IsMemoryStressed(MemoryType::Texture)) << "without a budget";
  memory.SetMemoryBudget(MemoryType::Texture, 2048);
  // Adds to the budget, which becomes 4096. An allocation of 4096 reaches it and already counts as
  // stress; freeing 1024 leaves 3072, which the profiler reports as 3 KiB.
  memory.AddMemoryBudget(MemoryType::Texture, 2048);
  memory.ReportMemoryAlloc(4096, MemoryType::Texture);
  EXPECT_TRUE(memory.IsMemoryStressed(MemoryType::Texture));
  memory.ReportMemoryFree(1024, MemoryType::Texture);
  EXPECT_FALSE(memory.IsMemoryStressed(MemoryType::Texture));

  ZUN::Profiler::InitProfiler();
  vGPUMemoryParameters::Profile();
  EXPECT_EQ(ZUN::vProfilerManager::GetInstance()->GetStateValue(ZUN::vProfilerState::MemoryType1KiB), 3);
  ZUN::Profiler::TerminateProfiler();

  memory.SetCallback(&host);
  EXPECT_CALL(host, OnConstraintsEnabled(MemoryType::Buffer));
  EXPECT_CALL(host, OnConstraintsDisabled(MemoryType::Buffer));
  memory.EnableMemoryBudgetConstraints(MemoryType::Buffer);
  memory.DisableMemoryBudgetConstraints(MemoryType::Buffer);
  // The host is a local and the memory instance outlives it, so the pointer must be withdrawn
  // before the scope ends.
  memory.SetCallback(nullptr);
}

TEST(GPUMemory, IsConfiguredByTheEnvironmentAtLoad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // which loads the program anew
  struct Case {
    const char* switches;  // budget and cache, of which only the first character counts
    const char* threshold;
    bool isOn;
    uint64_t percent;
  };
  // In "10" the leading 1 switches everything on, and in "01" the leading 0 switches it off. A
  // threshold that is not a number reads as 0.
  for (const Case& setting : {Case{"10", "55", true, 55}, Case{"01", "many", false, 0}}) {
    setenv("KomGPUMemoryBudgetEnabled", setting.switches, 1);
    setenv("KomGPUMemoryPercentThreshold", setting.threshold, 1);
    setenv("KomGPUMemoryEnableCPUCache", setting.switches, 1);
    const auto isConfigured = [&] {
      const vGPUMemoryParameters& memory = vGPUMemoryParameters::GetInstance();
      return memory.IsMemoryBudgetConstraintsEnabled(MemoryType::Texture) == setting.isOn &&
             memory.IsMemoryBudgetConstraintsEnabled(MemoryType::Buffer) == setting.isOn &&
             memory.IsMemoryCacheEnabled(MemoryType::Buffer) == setting.isOn &&
             !memory.IsMemoryCacheEnabled(MemoryType::Texture) &&
             vGPUMemoryParameters::kBufferMemoryPercentThreshold == setting.percent;
    };
    // The lambda runs in the child process, whose exit code carries the verdict back. _exit leaves
    // without running exit handlers or static destructors.
    EXPECT_EXIT(_exit(isConfigured() ? 0 : 1), testing::ExitedWithCode(0), "") << setting.switches;
  }
  // The environment belongs to the process, so later tests and their children would inherit these
  // settings.
  for (const char* name : {"KomGPUMemoryBudgetEnabled", "KomGPUMemoryPercentThreshold", "KomGPUMemoryEnableCPUCache"})
    unsetenv(name);
}

}  // namespace
