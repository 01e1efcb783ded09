#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/vAllocatedFrom.h"
#include "kernel/vRooms.h"
#include "scene/vGeometry_Base.h"

class vPrimitiveAssembly;

/// The renderable that holds drawing data. It has a list of filters, each drawn by the passes that share a bit with it.
/// A filter has groups, each one material with its primitives, and optionally levels of detail, of which one replaces
/// all the groups when the camera allows for its error.
///
///     geometry->SetFilterCount(1);
///     geometry->SetFilterValue(0, opaque);
///     geometry->SetMaterialCount(0, 1);
///     geometry->SetMaterial(0, 0, material);
///     geometry->SetPrimitiveCount(0, 0, 1);
///     geometry->GetPrimitive(0, 0, 0) = found.primitive;
///     geometry->AddPrimitiveAssemblyReferences(found.assembly);
///
/// It holds references to its materials but none to its primitives, other than through their assemblies. Indices are
/// not checked. Change it from one thread at a time, and not while a frame pushes it. Geometry, and the host's classes
/// made of it, lie with the other parts that a frame reads of each node; a geometry of one filter, group and primitive
/// holds those arrays in itself.
class VRENDER_API vGeometry : public vGeometry_Base, public ZUN::vAllocatedFrom<ZUN::PartsAllocator> {
 public:
  struct PrimitiveGroupFilter {
    /// The pass-filter bits that this filter answers.
    std::bitset<64> value;
    vArray<PrimitiveGroup> groups{ZUN::PartsAllocator()};
    /// In ascending order of sag.
    vArray<LODGroup> lodGroups{ZUN::PartsAllocator()};
  };

  /// Null if memory is exhausted.
  static vGeometry* CreateInstance();

  /// A geometry without filters that all callers share, until DeleteEmptyGeometry lets go of it.
  static ZUN::vRefPtr<vGeometry> GetEmptyGeometry();
  static void DeleteEmptyGeometry();

  /// Copies share materials, primitives and assemblies, but no ray-tracing instances.
  vGeometry(const vGeometry& other);
  vGeometry& operator=(const vGeometry& other);
  ~vGeometry() override;

  void Push(vPushContext& context, const vPushParameters& parameters) const override;
  /// The first filter's first group and primitive, which most geometry is, and that primitive's draw command.
  void GetPushAddresses(PushAddresses& addresses) const override;
  uint64_t GetSizeInBytes() const override;
  /// Levels of detail keep their instances.
  void UnPrepareRT() override;
  /// For geometry of the host's; this class keeps no bounds.
  virtual void UpdateBoundingSphere() {}

  // Filters.

  virtual void SetFilterCount(uint32_t count);
  virtual uint32_t GetFilterCount() const;
  virtual void SetFilterValue(uint32_t filter, std::bitset<64> value);
  const vArray<PrimitiveGroupFilter>& GetFilters() const { return m_filters; }
  /// Removes all filters. The assembly references stay.
  void EmptyGroups();
  /// Gives every group and level of detail of the filter this geometry id. A filter that does not exist is ignored.
  void UpdateGeomIndex(uint32_t geometryId, uint32_t filter);

  // Groups. Give each a material before it is drawn.

  virtual void SetMaterialCount(uint32_t filter, uint32_t count);
  virtual uint32_t GetMaterialCount(uint32_t filter) const;
  virtual void SetMaterial(uint32_t filter, uint32_t group, vMaterial* material);
  virtual vMaterial* GetMaterial(uint32_t filter, uint32_t group) const;
  virtual void SetGeometryID(uint32_t filter, uint32_t group, uint32_t geometryId);
  virtual uint32_t GetGeometryID(uint32_t filter, uint32_t group) const;
  virtual void SetPriority(uint32_t filter, uint32_t group, uint8_t priority);
  virtual uint8_t GetPriority(uint32_t filter, uint32_t group) const;
  virtual void SetStateOverride(uint32_t filter, uint32_t group, handletd<vStatesOverride> stateOverride);
  virtual handletd<vStatesOverride> GetStateOverride(uint32_t filter, uint32_t group) const;
  virtual void SetRasterizerAction(uint32_t filter, uint32_t group, handletd<vRstAction> action);
  virtual handletd<vRstAction> GetRasterizerAction(uint32_t filter, uint32_t group) const;
  /// New slots are empty. The group loses its ray-tracing instances.
  virtual void SetPrimitiveCount(uint32_t filter, uint32_t group, uint32_t count);
  virtual uint32_t GetPrimitiveCount(uint32_t filter, uint32_t group) const;
  /// The slot itself, to store a primitive in.
  handlep<vPrimitive>& GetPrimitive(uint32_t filter, uint32_t group, uint32_t index);

  // Levels of detail, each one group.

  void SetLODCount(uint32_t filter, uint32_t count);
  uint32_t GetLODCount(uint32_t filter) const;
  virtual void SetLODSag(uint32_t filter, uint32_t level, float sag);
  virtual float GetLODSag(uint32_t filter, uint32_t level) const;
  virtual void SetLODMaterial(uint32_t filter, uint32_t level, vMaterial* material);
  virtual vMaterial* GetLODMaterial(uint32_t filter, uint32_t level) const;
  virtual void SetLODGeometryID(uint32_t filter, uint32_t level, uint32_t geometryId);
  virtual uint32_t GetLODGeometryID(uint32_t filter, uint32_t level) const;
  virtual void SetLODPriority(uint32_t filter, uint32_t level, uint8_t priority);
  virtual uint8_t GetLODPriority(uint32_t filter, uint32_t level) const;
  virtual void SetLODStateOverride(uint32_t filter, uint32_t level, handletd<vStatesOverride> stateOverride);
  virtual handletd<vStatesOverride> GetLODStateOverride(uint32_t filter, uint32_t level) const;
  virtual void SetLODRasterizerAction(uint32_t filter, uint32_t level, handletd<vRstAction> action);
  virtual handletd<vRstAction> GetLODRasterizerAction(uint32_t filter, uint32_t level) const;
  virtual void SetLODPrimitiveCount(uint32_t filter, uint32_t level, uint32_t count);
  virtual uint32_t GetLODPrimitiveCount(uint32_t filter, uint32_t level) const;
  handlep<vPrimitive>& GetLODPrimitive(uint32_t filter, uint32_t level, uint32_t index);

  /// Keeps the assemblies, and so their primitives, alive as long as this geometry.
  void AddPrimitiveAssemblyReferences(std::shared_ptr<vPrimitiveAssembly> assembly);
  void AddPrimitiveAssemblyReferences(std::unordered_set<std::shared_ptr<vPrimitiveAssembly>> assemblies);
  void AddPrimitiveAssemblyReferences(std::vector<std::shared_ptr<vPrimitiveAssembly>> assemblies);

  /// The sum of vPrimitive::GetTriangleCount and the number of primitive slots, without the levels of detail.
  virtual std::pair<uint32_t, uint32_t> ComputeTrianglesAndPrimCount() const;

 protected:
  vGeometry();

 private:
  /// The first filter, the first group of a filter and the first primitive slot of a group that ask for one.
  using Rooms = ZUN::vRooms<ZUN::PartsAllocator, sizeof(PrimitiveGroupFilter), sizeof(PrimitiveGroup),
                            sizeof(handlep<vPrimitive>)>;

  static ZUN::vRefPtr<vGeometry> s_EmptyGeometry;

  // What a push reads first. The filters give their storage back in the destructor, while the rooms are still there.
  vArray<PrimitiveGroupFilter> m_filters{&m_rooms};
  Rooms m_rooms;
  /// Null until the first; apart, since frames never read it, and so that a geometry fills three cache lines.
  std::unique_ptr<std::vector<std::shared_ptr<vPrimitiveAssembly>>> m_assemblies;
};
