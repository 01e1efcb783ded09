/*
 * Checks the two intrusive reference-counting pointers by counting destructor runs. Counted adds a
 * shared death counter and an optional child to either base class, so the typed tests run the same
 * races and assignments on both kinds. The plain tests cover Destroy and self-references, with
 * smart pointers only.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kernel/vRefPtr.h"
#include "kernel/vSmartPtr.h"

namespace {

template <class Base, template <class> class Pointer>
struct Counted : Base {
  using Ptr = Pointer<Counted>;

  explicit Counted(std::atomic<int>& deaths, Ptr child = nullptr) : deaths(deaths), child(std::move(child)) {}
  // The body runs before the child is released, so a chain is counted from its head down.
  ~Counted() override { ++deaths; }

  std::atomic<int>& deaths;
  Ptr child;
};

template <class T>
using RefPtr = ZUN::vRefPtr<T>;
using SmartObject = Counted<ZUN::vSmartPtrObject, ZUN::vSmartPtr>;

template <class Object>
class ReferencesThreaded : public testing::Test {};
using Objects = testing::Types<Counted<ZUN::vRefPtrObject, RefPtr>, SmartObject>;
TYPED_TEST_SUITE(ReferencesThreaded, Objects);

TYPED_TEST(ReferencesThreaded, RacingReleasesDestroyOnce) {
  constexpr int kObjects = 2000;
  std::atomic<int> deaths = 0;
  std::vector<typename TypeParam::Ptr> first;
  for (int i = 0; i < kObjects; ++i) first.emplace_back(new TypeParam(deaths));
  auto second = first;
  EXPECT_EQ(first[0]->GetReferenceCount(), 2);

  // Each object has two references, dropped by two threads at once. A count above 2000 means a
  // double destruction, one below it a missed one.
  std::thread other([&] { second.clear(); });
  first.clear();
  other.join();
  EXPECT_EQ(deaths, kObjects);
}

TYPED_TEST(ReferencesThreaded, AssigningWhatOnlyTheOldObjectHoldsKeepsItAlive) {
  std::atomic<int> deaths = 0;
  typename TypeParam::Ptr pointer = new TypeParam(deaths, new TypeParam(deaths, new TypeParam(deaths)));
  // Releasing the old object also destroys the very pointer being assigned from, so the new object
  // must be referenced first.
  pointer = pointer->child;
  EXPECT_EQ(deaths, 1);
  pointer = pointer->child.Get();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(pointer->GetReferenceCount(), 1);
}

TEST(SmartPtr, ReadsNullOnceItsObjectIsDestroyed) {
  std::atomic<int> deaths = 0;
  {
    const SmartObject::Ptr pointer = new SmartObject(deaths);
    pointer->Destroy();
    EXPECT_FALSE(pointer);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(SmartPtr, HoldingAnObjectDuringItsDestructionDoesNotDestroyItAgain) {
  struct SelfHolder : SmartObject {
    using SmartObject::SmartObject;
    // Taking and dropping a reference here brings the count back to zero while the destructor is
    // already running.
    ~SelfHolder() override { const Ptr self = this; }
  };
  std::atomic<int> deaths = 0;
  ZUN::MakeSmartPtr<SelfHolder>(deaths);
  EXPECT_EQ(deaths, 1);
}

}  // namespace
