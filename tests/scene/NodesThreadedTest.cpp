/*
 * Checks the lifetime of render matrix handles and of the nodes that own them. A persistent handle
 * counts references and turns stale with the last one, while a volatile one lasts for its frame. A
 * node holds an ID, a matrix and a renderable until its last reference goes, and tells its culling
 * system when it does. The last test drops nodes from several threads and counts those reports.
 */
#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "frame/vNode3DCS.h"
#include "scene/vNode3D.h"
#include "scene/vRenderable.h"
#include "support/MathMatchers.h"

namespace {

using ZUN::vMatrix44d;

// Scales first and then moves, with a different factor per axis, so a swapped order or a missing
// transpose shows.
const vMatrix44d kPlaced = vMatrix44d::Scaling({2, 4, 8}).Then(vMatrix44d::Translation({1, 2, 3}));

// Only counts what nodes report. AddNode3D has to register the system with the node, or no report
// would arrive.
struct CountingSystem : vNode3DCS {
  void Clear() override {}
  void Cull(vPushContext&) const override {}
  void AddNode3D(vNode3D* node) override { node->SetCullingSystem(this); }
  void UpdateNode3D(vNode3D*) override { ++updates; }
  void RemoveNode3D(vNode3D*) override { ++removals; }

  int updates = 0;
  int removals = 0;
};

struct Nothing : vRenderable {
  void Push(vPushContext&, const vPushParameters&) const override {}
};

TEST(RenderMatrix, PersistentHandlesAreCountedAndGoStale) {
  const vRenderMatrix::Handle handle = vRenderMatrix::Create(vRenderMatrix::kPersistent);
  const uint32_t stamp = vRenderMatrix::GetUID(handle);
  ASSERT_EQ(vRenderMatrix::Set(handle, kPlaced), kStatusOk);
  EXPECT_NE(vRenderMatrix::GetUID(handle), stamp);

  vMatrix44d inverse;
  EXPECT_EQ(vRenderMatrix::GetInverseTranspose(handle, inverse), kStatusOk);
  // Transposing the inverse transpose gives the plain inverse, so the product is the identity.
  EXPECT_TRUE(test::IsNear(kPlaced.Then(inverse.Transposed()), vMatrix44d::kIdentity));

  vRenderMatrix::AddRef(handle);
  // Two references are held here, so the first Delete returns false and the matrix stays readable.
  EXPECT_FALSE(vRenderMatrix::Delete(handle));
  EXPECT_EQ(vRenderMatrix::Get(handle), kPlaced);
  EXPECT_TRUE(vRenderMatrix::Delete(handle));

  // Stale even once its slot is in use again.
  vRenderMatrix::Handle successor;
  // Creates matrices until one lands in the freed slot. Its index then equals that of the old
  // handle, and only the rest of the handle can tell them apart.
  do successor = vRenderMatrix::Create(vRenderMatrix::kPersistent);
  while (vRenderMatrix::GetIndex(successor) != vRenderMatrix::GetIndex(handle));
  vRenderMatrix::Set(successor, kPlaced);
  for (vRenderMatrix::Handle dead : {handle, vRenderMatrix::kNull}) {
    EXPECT_EQ(vRenderMatrix::Get(dead), vMatrix44d::kIdentity);
    EXPECT_EQ(vRenderMatrix::Set(dead, kPlaced), kStatusFail);
    EXPECT_EQ(vRenderMatrix::GetInverse(dead, inverse), kStatusFail);
    EXPECT_FALSE(vRenderMatrix::Delete(dead));
  }
  // A default handle is not the same as kNull: its inverse can be read.
  EXPECT_EQ(vRenderMatrix::GetInverse({}, inverse), kStatusOk);
}

// Past the first blocks, the memory of the next block is made ready ahead, on another thread.
TEST(RenderMatrix, MatricesOfManyBlocksKeepTheirValues) {
  constexpr int kMatrices = 20000;
  std::vector<vRenderMatrix::Handle> handles;
  for (int i = 0; i < kMatrices; ++i) {
    handles.push_back(vRenderMatrix::Create(vRenderMatrix::kPersistent));
    // A new matrix must be the identity even in memory that was used before.
    ASSERT_EQ(vRenderMatrix::Get(handles.back()), vMatrix44d::kIdentity);
    ASSERT_EQ(vRenderMatrix::Set(handles.back(), vMatrix44d::Translation({double(i), 0, 0})), kStatusOk);
  }
  for (int i = 0; i < kMatrices; ++i) {
    ASSERT_EQ(vRenderMatrix::Get(handles[i]), vMatrix44d::Translation({double(i), 0, 0})) << i;
    EXPECT_TRUE(vRenderMatrix::Delete(handles[i]));
  }
}

TEST(RenderMatrix, VolatileHandlesDieWithTheirFrame) {
  const vRenderMatrix::Handle handle = vRenderMatrix::CreateVolatile(kPlaced);
  // Delete reports success but frees nothing: the value stays until NextFrame.
  EXPECT_TRUE(vRenderMatrix::Delete(handle));
  EXPECT_EQ(vRenderMatrix::Get(handle), kPlaced);
  vRenderMatrix::NextFrame();
  vRenderMatrix::CreateVolatile(kPlaced);
  EXPECT_EQ(vRenderMatrix::Get(handle), vMatrix44d::kIdentity);
}

TEST(Node, GivesBackItsIDMatrixAndRenderableWithItsLastReference) {
  CountingSystem system;
  const auto renderable = ZUN::MakeRefPtr<Nothing>();
  vNode3D::Ptr node = vNode3D::CreateInstance();
  system.AddNode3D(node.Get());
  node->SetRenderable(renderable.Get());
  node->SetWorldTransform(kPlaced);
  const uint32_t id = node->GetID();
  const vRenderMatrix::Handle matrix = node->GetWorldMatrix();
  // Setting the renderable and the transform causes one update between them.
  EXPECT_EQ(system.updates, 1);
  EXPECT_EQ(node->GetBVHRenderable(), renderable.Get());
  EXPECT_EQ(vNode3D::GetNodeFromID(id), node.Get());

  // Destroy makes the node invalid at once, but its matrix lives on while a reference is held.
  node->Destroy();
  EXPECT_FALSE(node->IsValid());
  EXPECT_EQ(vRenderMatrix::Get(matrix), kPlaced);

  node = nullptr;
  EXPECT_EQ(system.removals, 1);
  EXPECT_EQ(renderable->GetReferenceCount(), 1);
  EXPECT_EQ(vRenderMatrix::Get(matrix), vMatrix44d::kIdentity);
  // The freed ID goes to the next node.
  EXPECT_EQ(vNode3D::Ptr(vNode3D::CreateInstance())->GetID(), id);
}

TEST(NodesThreaded, ReleasedFromSeveralThreadsDieOnceEach) {
  constexpr int kNodes = 4000, kThreads = 4;
  CountingSystem system;
  std::vector<std::vector<vNode3D::Ptr>> holders(kThreads);
  for (int i = 0; i < kNodes; ++i) {
    vNode3D* node = vNode3D::CreateInstance();
    node->SetWorldTransform(kPlaced);
    system.AddNode3D(node);
    // Each node is in two neighbouring lists, node 3 in lists 3 and 0, so two threads compete for
    // its last reference.
    for (int thread : {i, i + 1}) holders[thread % kThreads].push_back(node);
  }
  {
    std::vector<std::jthread> threads;
    for (std::vector<vNode3D::Ptr>& nodes : holders)
      threads.emplace_back([&nodes] {
        // The exchange empties the slot first; the reference itself ends with the statement, after
        // Destroy has returned.
        for (vNode3D::Ptr& node : nodes) std::exchange(node, nullptr)->Destroy();
      });
  }
  EXPECT_EQ(system.removals, kNodes);
}

}  // namespace
