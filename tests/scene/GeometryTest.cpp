/*
 * Checks how the primitive table shares and frees primitives, and how a geometry counts, copies
 * and releases what its slots refer to. The table is one instance for the whole process, so the
 * tests use different keys and empty the volatile pool when they finish with it. Lifetimes are
 * observed from outside: a test keeps its own reference to an index stream, whose count falls to
 * one once the primitives that used it are gone. Local primitives are declared before the geometry
 * that points at them, so they outlive it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "scene/vGeometry.h"
#include "scene/vPrimitiveTable.h"
#include "scene/vRenderableGroup.h"

namespace {

using GeometryPtr = ZUN::vRefPtr<vGeometry>;

vPrimitiveTable& Table() { return vPrimitiveTable::GetInstance(); }

/// One filter with groups of three and one slots, and a level of detail of two.
GeometryPtr MakeGeometry() {
  GeometryPtr geometry = vGeometry::CreateInstance();
  geometry->SetFilterCount(1);
  geometry->SetMaterialCount(0, 2);
  geometry->SetPrimitiveCount(0, 0, 3);
  geometry->SetPrimitiveCount(0, 1, 1);
  geometry->SetLODCount(0, 1);
  geometry->SetLODPrimitiveCount(0, 0, 2);
  return geometry;
}

TEST(PrimitiveTable, SharesPrimitivesByKeyWhileTheirAssemblyLives) {
  // The first number of a key picks the assembly and the rest the primitive inside it: {1, {0, 0,
  // 0}} and {1, {0, 0, 9}} share an assembly, while {2, {0, 0, 0}} gets another.
  auto first = Table().AddPrimitive({1, {0, 0, 0}});
  const auto elsewhere = Table().AddPrimitive({2, {0, 0, 0}});
  // Keeps just the raw primitive and drops the returned assembly reference at once, so `second`
  // lives on through the reference in `first`.
  vPrimitive* second = Table().AddPrimitive({1, {0, 0, 9}}).primitive;
  EXPECT_TRUE(first.created);
  EXPECT_NE(first.primitive, second);
  EXPECT_NE(first.assembly, elsewhere.assembly);
  EXPECT_FALSE(Table().AddPrimitive({1, {0, 0, 0}}).created);
  EXPECT_EQ(Table().FindPrimitive({1, {0, 0, 0}}).primitive, first.primitive);
  EXPECT_EQ(Table().FindPrimitive({1, {0, 0, 9}}).primitive, second);
  EXPECT_FALSE(Table().FindPrimitive({1, {9, 0, 0}}).assembly);

  second->CreateIndices(3, vIndexFormat::UInt16);
  const ZUN::vRefPtr<vIndexStream> witness = second->GetIndexStream();
  GeometryPtr geometry = vGeometry::CreateInstance();
  // Moving hands the reference over without keeping one here, so the geometry alone holds the
  // assembly and its end below is the end of both primitives.
  geometry->AddPrimitiveAssemblyReferences(std::move(first.assembly));
  EXPECT_EQ(Table().FindPrimitive({1, {0, 0, 9}}).primitive, second);

  geometry = nullptr;
  EXPECT_EQ(witness->GetReferenceCount(), 1u);
  EXPECT_FALSE(Table().FindPrimitive({1, {0, 0, 9}}).primitive);
  EXPECT_TRUE(Table().AddPrimitive({1, {0, 0, 9}}).created);
}

TEST(PrimitiveTable, ACopyOfAnAssemblyOwnsNothing) {
  const auto original = Table().AddPrimitive({3, {1, 2, 3}});
  original.primitive->CreateIndices(3, vIndexFormat::UInt16);
  const ZUN::vRefPtr<vIndexStream> witness = original.primitive->GetIndexStream();
  { const vPrimitiveAssembly copy = *original.assembly; }
  EXPECT_EQ(Table().FindPrimitive({3, {1, 2, 3}}).primitive, original.primitive);
  // The original and the witness make two; a copy whose destructor released the primitives would
  // leave one.
  EXPECT_EQ(witness->GetReferenceCount(), 2u);
}

TEST(PrimitiveTable, VolatilePrimitivesDieTogetherAndTheirSlotsReturn) {
  vPrimitive* first = Table().CreateVolatilePrimitive();
  first->CreateIndices(3, vIndexFormat::UInt16);
  const ZUN::vRefPtr<vIndexStream> witness = first->GetIndexStream();
  // The 2500 others share the first one's stream, so one count covers 2501 primitives: a survivor
  // would keep it above one.
  for (int i = 0; i < 2500; ++i) Table().CreateVolatilePrimitive()->SetIndexStream(witness.Get());

  Table().EmptyVolatilePool();
  EXPECT_EQ(witness->GetReferenceCount(), 1u);
  EXPECT_EQ(Table().CreateVolatilePrimitive(), first);
  Table().EmptyVolatilePool();
}

TEST(Geometry, CountsSlotsAndTriangleIndicesWithoutLevelsOfDetail) {
  vPrimitive triangles, lines;
  triangles.SetTopology(vGeometryTopology::TriangleStrip);
  triangles.SetPrimitiveCount(12);
  lines.SetTopology(vGeometryTopology::Lines);
  lines.SetPrimitiveCount(2);

  const GeometryPtr geometry = MakeGeometry();
  geometry->GetPrimitive(0, 0, 0) = &lines;
  geometry->GetPrimitive(0, 0, 2) = geometry->GetLODPrimitive(0, 0, 0) = &triangles;
  // The 12 comes from `triangles` in slot 2 of the first group: lines add nothing, and its second
  // use in the level of detail does not make it 24. The 4 is the three and one slots of the
  // groups, empty ones included, without the two of the level.
  EXPECT_EQ(geometry->ComputeTrianglesAndPrimCount(), std::pair(12u, 4u));
  EXPECT_EQ(geometry->GetSizeInBytes(), 832u);

  geometry->UpdateGeomIndex(7, 0);
  geometry->UpdateGeomIndex(8, 1);
  const GeometryPtr copy = new vGeometry(*geometry);
  geometry->EmptyGroups();
  EXPECT_EQ(geometry->GetSizeInBytes(), 72u);
  EXPECT_EQ(copy->GetGeometryID(0, 1), 7u);
  EXPECT_EQ(copy->GetLODGeometryID(0, 0), 7u);
  EXPECT_EQ(copy->ComputeTrianglesAndPrimCount(), std::pair(12u, 4u));
}

TEST(Geometry, AnEmptySlotEndsUnPrepareRTOnlyForItsGroup) {
  vPrimitive beforeGap, afterGap, nextGroup, level;
  const GeometryPtr geometry = MakeGeometry();
  geometry->GetPrimitive(0, 0, 0) = &beforeGap;
  geometry->GetPrimitive(0, 0, 2) = &afterGap;
  geometry->GetPrimitive(0, 1, 0) = &nextGroup;
  geometry->GetLODPrimitive(0, 0, 0) = &level;

  // Asking also changes the answer: a first call begins the preparation and returns true, and a
  // later one returns false until UnPrepareRT has reset the primitive. The loop before UnPrepareRT
  // therefore both checks and sets up.
  const auto needsPreparing = [](vPrimitive& primitive) {
    vRTMesh::Desc desc;
    primitive.SetTopology(vGeometryTopology::Triangles);
    return primitive.BeginPrepareRT(desc);
  };
  for (vPrimitive* primitive : {&beforeGap, &afterGap, &nextGroup, &level}) ASSERT_TRUE(needsPreparing(*primitive));
  geometry->UnPrepareRT();
  for (vPrimitive* primitive : {&beforeGap, &nextGroup, &level}) EXPECT_TRUE(needsPreparing(*primitive));
  EXPECT_FALSE(needsPreparing(afterGap));
}

TEST(Geometry, InstancesStayWithTheirGroupAndGoWhenItChanges) {
  const GeometryPtr geometry = MakeGeometry();
  const auto owner = std::make_shared<int>();
  const auto giveInstances = [&] { geometry->GetFilters()[0].groups[0].instances.handles = {owner, nullptr}; };

  giveInstances();
  geometry->SetMaterialCount(0, 50);
  const GeometryPtr copy = new vGeometry(*geometry);
  // `owner` and the handle in the geometry make two; three would mean that the copy took the
  // instances too.
  EXPECT_EQ(owner.use_count(), 2);

  // Setting the count that the group already has drops the instances as well, and so does
  // assigning from a copy that holds none.
  const std::function<void()> changes[] = {[&] { geometry->SetPrimitiveCount(0, 0, 3); },
                                           [&] { geometry->UnPrepareRT(); }, [&] { *geometry = *copy; }};
  for (const auto& change : changes) {
    giveInstances();
    change();
    EXPECT_EQ(owner.use_count(), 1);
  }
}

TEST(Geometry, HoldsItsFirstArraysItselfAndCopiesOfThemOutliveIt) {
  vPrimitive first, second;
  GeometryPtr geometry = vGeometry::CreateInstance();
  const auto isInside = [&](const void* part) {
    const auto* bytes = static_cast<const std::byte*>(part);
    const auto* begin = reinterpret_cast<const std::byte*>(geometry.Get());
    return bytes >= begin && bytes < begin + sizeof(vGeometry);
  };
  const auto parts = [&] {
    const vGeometry::PrimitiveGroupFilter& filter = geometry->GetFilters()[0];
    return std::array<const void*, 3>{&filter, filter.groups.Data(), filter.groups[0].primitives.Data()};
  };
  // The second round follows EmptyGroups, so it shows that the room inside the object is used
  // again after being given up.
  for (int round = 0; round < 2; ++round) {
    geometry->SetFilterCount(1);
    geometry->SetMaterialCount(0, 1);
    geometry->SetPrimitiveCount(0, 0, 1);
    geometry->GetPrimitive(0, 0, 0) = &first;
    for (const void* part : parts()) EXPECT_TRUE(isInside(part)) << "round " << round;
    if (round == 0) geometry->EmptyGroups();
  }

  const GeometryPtr copy = new vGeometry(*geometry);
  vGeometry::PrimitiveGroup held = geometry->GetFilters()[0].groups[0];
  geometry = nullptr;
  // Under the address sanitizer, a copy that still drew on the rooms of the geometry would be a use after its free.
  copy->SetPrimitiveCount(0, 0, 2);
  copy->GetPrimitive(0, 0, 1) = &second;
  copy->SetMaterialCount(0, 3);
  ASSERT_TRUE(held.primitives.Resize(4));
  EXPECT_EQ(held.primitives[0].value, &first);
  EXPECT_EQ(copy->GetPrimitive(0, 0, 0).value, &first);
  EXPECT_EQ(copy->GetPrimitive(0, 0, 1).value, &second);
  EXPECT_EQ(copy->ComputeTrianglesAndPrimCount().second, 2u);
}

}  // namespace
