// Which positions a query tests. Nothing here needs a device.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "frame/vOcclusionSystem.h"
#include "scene/vRenderMatrix.h"

namespace {

using namespace vOcclusionSystem;
using testing::ElementsAreArray;
using Handle = vRenderMatrix::Handle;

constexpr vAABB kUnitBox = {{}, {1, 1, 1, 0}};

// A position is the shared index into matrices, ids and dirty bits, and the context's boxes are
// filed under the same number.
class OcclusionQueryThreaded : public testing::Test {
 protected:
  void TearDown() override {
    // The list also holds the stale, null and invented handles that a test gave to Add, so Delete
    // meets those here too.
    for (const Handle matrix : m_matrices) vRenderMatrix::Delete(matrix);
    DeleteContext(m_context);
  }

  static Handle NewMatrix() {
    const Handle matrix = vRenderMatrix::Create(vRenderMatrix::kPersistent);
    vRenderMatrix::Set(matrix, ZUN::vMatrix44d::kIdentity);
    return matrix;
  }

  /// Returns the position.
  uint32_t Add(uint32_t id, Handle matrix = NewMatrix(), const vAABB* box = &kUnitBox) {
    // The count before the append is the index of the new entry. A call without a handle evaluates
    // the default argument afresh, so it gets a matrix of its own.
    const uint32_t position = m_matrices.Count();
    m_matrices.Append(matrix);
    m_ids.Append(id);
    m_dirty.Set(position);
    if (box) SetAABB(m_context, position, *box, id);
    return position;
  }

  tests::Results Query(const std::vector<const vCullOutput::Data*>& cullData = {}) {
    // The last argument is the size less one: three cull entries give 2, and none wraps to
    // UINT32_MAX beside a null pointer.
    QueryNodes(m_context, m_matrices, m_dirty, m_ids, cullData.empty() ? nullptr : cullData.data(),
               static_cast<uint32_t>(cullData.size()) - 1);
    tests::Results results;
    tests::GetQueryNodeResults(m_context, results);
    return results;
  }

  static uint32_t Slot(Handle matrix) { return vRenderMatrix::GetIndex(matrix) - 1; }
  static std::vector<uint32_t> UsedSlots(const tests::Results& results) {
    std::vector<uint32_t> slots;
    // Slot 35 is bit 3 of word 1. Reading upwards gives ascending slots, whatever order the query
    // set them in.
    for (uint32_t slot = 0; slot < 32 * results.usedMatrixSlots.Count(); ++slot)
      if (results.usedMatrixSlots[slot / 32] >> slot % 32 & 1) slots.push_back(slot);
    return slots;
  }

  vOcclusionContext* const m_context = CreateContext();
  vArray<Handle> m_matrices;
  ZUN::vSIMDArray<uint32_t, 4> m_ids;
  ZUN::vBitSet m_dirty;
};

TEST_F(OcclusionQueryThreaded, KeepsTheOrderOfPositionsHoweverItIsSplit) {
  std::vector<uint32_t> ids, slots;
  std::vector<QueryEntry> entries;
  for (const uint32_t count : {0, 7, 8, 19, 3000}) {
    while (m_matrices.Count() < count) {
      // Ids fall as positions rise (10000, 9997, ...), so a result sorted by id would not pass for
      // one in position order.
      const uint32_t id = 10000 - 3 * m_matrices.Count();
      const bool hasBox = m_matrices.Count() % 5 != 2;
      const uint32_t position = Add(id, NewMatrix(), hasBox ? &kUnitBox : nullptr);
      if (!hasBox) continue;
      ids.push_back(id);
      slots.push_back(Slot(m_matrices.Last()));
      entries.push_back({position, slots.back()});
    }
    for (int repeat = 0; repeat < 10; ++repeat) {
      const tests::Results results = Query();
      ASSERT_THAT(std::vector(results.nodeIds.begin(), results.nodeIds.end()), ElementsAreArray(ids)) << count;
      ASSERT_EQ(std::vector(results.entries.begin(), results.entries.end()), entries) << count;
      // This comparison also relies on new matrices taking rising slots, since UsedSlots sorts and
      // the expected list does not.
      ASSERT_EQ(UsedSlots(results), slots) << count;
      ASSERT_EQ(results.highestNodeId, count == 0 ? 0 : 10000);
      // The first query clears the dirty bits, so the later repeats must give the same result
      // without them.
      ASSERT_TRUE(m_dirty.IsEmpty());
    }
  }

  // A small query adds to the used slots; a large one replaces them.
  m_ids.Resize(7);
  EXPECT_EQ(UsedSlots(Query()), slots);
  m_ids.Resize(8);
  // Of positions 0 to 7, 2 and 7 have no box, which leaves six slots.
  EXPECT_THAT(UsedSlots(Query()), ElementsAreArray(slots.data(), 6));
}

TEST_F(OcclusionQueryThreaded, LeavesOutWhatCannotOrNeedNotBeTested) {
  const vAABB unbounded = {{}, {1, -std::numeric_limits<float>::max(), 1, 0}}, notANumber = {{}, {NAN, 1, 1, 0}};
  const vCullOutput::Data seen{1}, dropped{0};
  const std::vector<const vCullOutput::Data*> cullData = {&seen, nullptr, &dropped};

  // A handle whose slot has gone to another matrix.
  const Handle stale = NewMatrix();
  vRenderMatrix::Delete(stale);
  Handle successor = NewMatrix();
  // Creates and deletes until the freed slot comes round again. The successor then lives in the
  // slot that the stale handle still names.
  for (; Slot(successor) != Slot(stale); successor = NewMatrix()) vRenderMatrix::Delete(successor);

  Add(0);
  Add(1);
  Add(2);
  Add(3);  // beyond the cull data
  Add(4, NewMatrix(), &unbounded);
  Add(5, NewMatrix(), &notANumber);
  Add(6, NewMatrix(), nullptr);
  Add(7, successor);
  Add(8, stale);
  const uint32_t firstWithoutSlot = Add(9, {});
  Add(10, vRenderMatrix::kNull);
  Add(11, vRenderMatrix::CreateVolatile(ZUN::vMatrix44d::kIdentity));
  Add(12, Handle(vRenderMatrix::GetMatrixNumber() + 2));
  Add(UINT32_MAX);
  SetAABB(m_context, UINT32_MAX, kUnitBox, 13);

  // Position 0 is seen, 1 has null cull data, 2 is dropped and 3 lies past the list, which counts
  // as visible. The NaN box at 5 is tested, the unbounded one at 4 is not.
  EXPECT_EQ(Query(cullData).nodeIds, (vArray<uint32_t>{0, 3, 5, 7}));
  // Without a matrix slot the dirty bit stays set.
  EXPECT_TRUE(m_dirty.Test(firstWithoutSlot));

  SetAABB(m_context, 4, kUnitBox, 4);
  SetAABB(m_context, 5, unbounded, 5);
  // Without cull data 1 and 2 return, and the new boxes swap the roles of 4 and 5.
  EXPECT_EQ(Query().nodeIds, (vArray<uint32_t>{0, 1, 2, 3, 4, 7}));
}

}  // namespace
