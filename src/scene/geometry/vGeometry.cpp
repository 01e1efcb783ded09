/*
 * Stores a geometry as filters, each with material groups and levels of detail, which hold the
 * primitive slots. Callers size these from the outside in with the count setters before they fill
 * in values, because the accessors index by position without comparing it to the count. The
 * primitive assemblies are kept beside the filters, in a vector that is allocated when first
 * needed.
 */
#include "scene/vGeometry.h"

#include <iterator>
#include <new>
#include <span>

#include "scene/vMaterial.h"
#include "scene/vPrimitive.h"

namespace {

// What GetSizeInBytes counts. The figures are fixed, and not the sizes of the objects.
constexpr uint64_t kNominalGeometrySize = 72;
constexpr uint64_t kNominalFilterSize = 56;
constexpr uint64_t kNominalGroupSize = 56;
constexpr uint64_t kNominalLODGroupSize = 64;
constexpr uint64_t kNominalPrimitiveSize = 88;

// Serves material groups and levels of detail alike. The instances are reset even if the count
// does not change, so those set earlier do not outlive a call.
void ResizePrimitives(vGeometry::PrimitiveGroup& group, uint32_t count) {
  group.primitives.Resize(count);
  group.instances = {};
}

/// Has an array that holds nothing yet draw on `rooms`.
template <class T>
void DrawOn(vArray<T>& array, ZUN::vAllocator* rooms) {
  // An array that has storage is left alone, since the assignment would replace its elements.
  if (!array.Data()) array = vArray<T>(rooms);
}

void UnPreparePrimitivesRT(const vGeometry::PrimitiveGroup& group) {
  for (const handlep<vPrimitive> primitive : group.primitives) {
    if (!primitive) return;
    primitive->UnPrepareRT();
  }
}

using Assemblies = std::vector<std::shared_ptr<vPrimitiveAssembly>>;

// The copy gets a vector of its own but shares the assemblies in it. A null vector stays null.
std::unique_ptr<Assemblies> CopyOf(const std::unique_ptr<Assemblies>& assemblies) {
  return assemblies ? std::make_unique<Assemblies>(*assemblies) : nullptr;
}

template <class Added>
void Append(std::unique_ptr<Assemblies>& held, const Added& added) {
  // An empty addition creates the vector too, so a held vector may be empty.
  if (!held) held = std::make_unique<Assemblies>();
  held->reserve(held->size() + std::size(added));  // exactly: there are many geometries, each built once
  held->insert(held->end(), added.begin(), added.end());
}

}  // namespace

ZUN::vRefPtr<vGeometry> vGeometry::s_EmptyGeometry;

// Gives null instead of throwing when the allocation fails. The caller takes charge of the raw
// pointer.
vGeometry* vGeometry::CreateInstance() { return new (std::nothrow) vGeometry; }

// Made on the first call and shared from then on. If creation fails the result is null, and the
// next call tries again.
ZUN::vRefPtr<vGeometry> vGeometry::GetEmptyGeometry() {
  if (!s_EmptyGeometry) s_EmptyGeometry = CreateInstance();
  return s_EmptyGeometry;
}

// Lets go of the shared reference only; a later GetEmptyGeometry makes a new object.
void vGeometry::DeleteEmptyGeometry() { s_EmptyGeometry = nullptr; }

vGeometry::vGeometry() = default;

// The copy's arrays below the filters draw on the parts' storage (vRooms::ForCopies).
vGeometry::vGeometry(const vGeometry& other) : vGeometry_Base(other), m_assemblies(CopyOf(other.m_assemblies)) {
  m_filters = other.m_filters;
}

vGeometry& vGeometry::operator=(const vGeometry& other) {
  vGeometry_Base::operator=(other);
  m_filters = other.m_filters;
  // CopyOf finishes before the old vector is released, so the test merely spares a needless copy
  // on self-assignment.
  if (this != &other) m_assemblies = CopyOf(other.m_assemblies);
  return *this;
}

// The body runs before the members are destroyed, so arrays that draw on m_rooms are released
// while it still exists.
vGeometry::~vGeometry() { m_filters.SetCapacity(0); }

// Counts slots, filled or not, and leaves out the assemblies. One filter with one group of two
// slots and no levels gives 72 + 56 + 56 + 2 * 88 = 360.
uint64_t vGeometry::GetSizeInBytes() const {
  uint64_t size = kNominalGeometrySize;
  for (const PrimitiveGroupFilter& filter : m_filters) {
    size += kNominalFilterSize;
    for (const auto& group : filter.groups)
      size += kNominalGroupSize + kNominalPrimitiveSize * group.primitives.Count();
    for (const auto& level : filter.lodGroups) {
      size += kNominalLODGroupSize + kNominalPrimitiveSize * level.primitives.Count();
    }
  }
  return size;
}

void vGeometry::UnPrepareRT() {
  for (PrimitiveGroupFilter& filter : m_filters) {
    for (const LODGroup& level : filter.lodGroups) UnPreparePrimitivesRT(level);
    for (PrimitiveGroup& group : filter.groups) {
      // Only material groups let go of their instances here; the levels above keep theirs.
      group.instances = {};
      UnPreparePrimitivesRT(group);
    }
  }
}

// The second number counts slots, including empty ones, and levels of detail enter neither sum. A
// single group whose three slots hold 10 triangles, 20 triangles and nothing gives {30, 3}.
std::pair<uint32_t, uint32_t> vGeometry::ComputeTrianglesAndPrimCount() const {
  uint32_t triangles = 0;
  uint32_t slots = 0;
  for (const PrimitiveGroupFilter& filter : m_filters) {
    for (const PrimitiveGroup& group : filter.groups) {
      slots += group.primitives.Count();
      for (const auto primitive : group.primitives) triangles += primitive ? primitive->GetTriangleCount() : 0;
    }
  }
  return {triangles, slots};
}

void vGeometry::AddPrimitiveAssemblyReferences(std::shared_ptr<vPrimitiveAssembly> assembly) {
  // The span presents the one pointer as a range, which is what Append takes.
  Append(m_assemblies, std::span(&assembly, 1));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface has the caller give the set up
void vGeometry::AddPrimitiveAssemblyReferences(std::unordered_set<std::shared_ptr<vPrimitiveAssembly>> assemblies) {
  Append(m_assemblies, assemblies);
}

// With nothing held yet, the caller's vector is taken over whole, which avoids copying the shared
// pointers. Otherwise its entries are appended, and duplicates are kept.
void vGeometry::AddPrimitiveAssemblyReferences(std::vector<std::shared_ptr<vPrimitiveAssembly>> assemblies) {
  if (!m_assemblies || m_assemblies->empty()) {
    // The vector is about to be kept as it is, so spare capacity would stay with the geometry.
    assemblies.shrink_to_fit();
    m_assemblies = std::make_unique<Assemblies>(std::move(assemblies));
  } else {
    Append(m_assemblies, assemblies);
  }
}

// Filters

void vGeometry::SetFilterCount(uint32_t count) { m_filters.Resize(count); }

uint32_t vGeometry::GetFilterCount() const { return m_filters.Count(); }

// The filter must already exist through SetFilterCount.
void vGeometry::SetFilterValue(uint32_t filter, std::bitset<64> value) { m_filters[filter].value = value; }

// Removes the filters themselves and not just their groups, so SetFilterCount has to come before
// further access by filter. The assemblies stay held.
void vGeometry::EmptyGroups() { m_filters.SetCapacity(0); }

// Gives one id to all groups and levels of the filter, overwriting what SetGeometryID and
// SetLODGeometryID stored. Unlike those setters, it ignores a filter that is out of range.
void vGeometry::UpdateGeomIndex(uint32_t geometryId, uint32_t filter) {
  if (filter >= m_filters.Count()) return;
  for (PrimitiveGroup& group : m_filters[filter].groups) group.geometryId = geometryId;
  for (LODGroup& level : m_filters[filter].lodGroups) level.geometryId = geometryId;
}

// Groups

void vGeometry::SetMaterialCount(uint32_t filter, uint32_t count) {
  vArray<PrimitiveGroup>& groups = m_filters[filter].groups;
  // Has to come before Resize, which gives the array its storage; once that exists, DrawOn no
  // longer changes where the array allocates.
  DrawOn(groups, &m_rooms);
  groups.Resize(count);
}

uint32_t vGeometry::GetMaterialCount(uint32_t filter) const { return m_filters[filter].groups.Count(); }

void vGeometry::SetMaterial(uint32_t filter, uint32_t group, vMaterial* material) {
  m_filters[filter].groups[group].material = material;
}

// The plain pointer holds no reference, so a caller that needs the material for longer than the
// group keeps it must take one.
vMaterial* vGeometry::GetMaterial(uint32_t filter, uint32_t group) const {
  return m_filters[filter].groups[group].material.Get();
}

void vGeometry::SetGeometryID(uint32_t filter, uint32_t group, uint32_t geometryId) {
  m_filters[filter].groups[group].geometryId = geometryId;
}

uint32_t vGeometry::GetGeometryID(uint32_t filter, uint32_t group) const {
  return m_filters[filter].groups[group].geometryId;
}

void vGeometry::SetPriority(uint32_t filter, uint32_t group, uint8_t priority) {
  m_filters[filter].groups[group].priority = priority;
}

uint8_t vGeometry::GetPriority(uint32_t filter, uint32_t group) const {
  return m_filters[filter].groups[group].priority;
}

void vGeometry::SetStateOverride(uint32_t filter, uint32_t group, handletd<vStatesOverride> stateOverride) {
  m_filters[filter].groups[group].stateOverride = stateOverride;
}

handletd<vStatesOverride> vGeometry::GetStateOverride(uint32_t filter, uint32_t group) const {
  return m_filters[filter].groups[group].stateOverride;
}

void vGeometry::SetRasterizerAction(uint32_t filter, uint32_t group, handletd<vRstAction> action) {
  m_filters[filter].groups[group].rasterizerAction = action;
}

handletd<vRstAction> vGeometry::GetRasterizerAction(uint32_t filter, uint32_t group) const {
  return m_filters[filter].groups[group].rasterizerAction;
}

// Call it before filling the slots through GetPrimitive. It also resets the group's instances.
void vGeometry::SetPrimitiveCount(uint32_t filter, uint32_t group, uint32_t count) {
  PrimitiveGroup& slots = m_filters[filter].groups[group];
  DrawOn(slots.primitives, &m_rooms);
  ResizePrimitives(slots, count);
}

uint32_t vGeometry::GetPrimitiveCount(uint32_t filter, uint32_t group) const {
  return m_filters[filter].groups[group].primitives.Count();
}

// Returns the slot itself, so callers store a primitive by assigning to the result. Do not keep
// the reference across SetPrimitiveCount or SetMaterialCount, which may move the slots.
handlep<vPrimitive>& vGeometry::GetPrimitive(uint32_t filter, uint32_t group, uint32_t index) {
  return m_filters[filter].groups[group].primitives[index];
}

// Levels of detail

void vGeometry::SetLODCount(uint32_t filter, uint32_t count) { m_filters[filter].lodGroups.Resize(count); }

uint32_t vGeometry::GetLODCount(uint32_t filter) const { return m_filters[filter].lodGroups.Count(); }

void vGeometry::SetLODSag(uint32_t filter, uint32_t level, float sag) { m_filters[filter].lodGroups[level].sag = sag; }

float vGeometry::GetLODSag(uint32_t filter, uint32_t level) const { return m_filters[filter].lodGroups[level].sag; }

// The level must exist through SetLODCount. A level has one material for all its primitives, as a
// material group does.
void vGeometry::SetLODMaterial(uint32_t filter, uint32_t level, vMaterial* material) {
  m_filters[filter].lodGroups[level].material = material;
}

vMaterial* vGeometry::GetLODMaterial(uint32_t filter, uint32_t level) const {
  return m_filters[filter].lodGroups[level].material.Get();
}

void vGeometry::SetLODGeometryID(uint32_t filter, uint32_t level, uint32_t geometryId) {
  m_filters[filter].lodGroups[level].geometryId = geometryId;
}

uint32_t vGeometry::GetLODGeometryID(uint32_t filter, uint32_t level) const {
  return m_filters[filter].lodGroups[level].geometryId;
}

void vGeometry::SetLODPriority(uint32_t filter, uint32_t level, uint8_t priority) {
  m_filters[filter].lodGroups[level].priority = priority;
}

uint8_t vGeometry::GetLODPriority(uint32_t filter, uint32_t level) const {
  return m_filters[filter].lodGroups[level].priority;
}

void vGeometry::SetLODStateOverride(uint32_t filter, uint32_t level, handletd<vStatesOverride> stateOverride) {
  m_filters[filter].lodGroups[level].stateOverride = stateOverride;
}

handletd<vStatesOverride> vGeometry::GetLODStateOverride(uint32_t filter, uint32_t level) const {
  return m_filters[filter].lodGroups[level].stateOverride;
}

void vGeometry::SetLODRasterizerAction(uint32_t filter, uint32_t level, handletd<vRstAction> action) {
  m_filters[filter].lodGroups[level].rasterizerAction = action;
}

handletd<vRstAction> vGeometry::GetLODRasterizerAction(uint32_t filter, uint32_t level) const {
  return m_filters[filter].lodGroups[level].rasterizerAction;
}

// Resets the level's instances as well. Unlike SetPrimitiveCount, it does not direct the array to
// m_rooms.
void vGeometry::SetLODPrimitiveCount(uint32_t filter, uint32_t level, uint32_t count) {
  ResizePrimitives(m_filters[filter].lodGroups[level], count);
}

uint32_t vGeometry::GetLODPrimitiveCount(uint32_t filter, uint32_t level) const {
  return m_filters[filter].lodGroups[level].primitives.Count();
}

// A writable slot, like that of GetPrimitive; SetLODPrimitiveCount and SetLODCount may leave the
// reference dangling.
handlep<vPrimitive>& vGeometry::GetLODPrimitive(uint32_t filter, uint32_t level, uint32_t index) {
  return m_filters[filter].lodGroups[level].primitives[index];
}
