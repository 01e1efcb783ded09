// How a geometry turns into draws. The rest of vGeometry only holds the data.

#include <algorithm>
#include <map>

#include "effects/vSemanticContext.h"
#include "frame/vAccelerationStructure.h"
#include "frame/vDisplayList.h"
#include "frame/vPushContext.h"
#include "frame/vPushParameters.h"
#include "scene/vGeometry.h"
#include "scene/vMaterial.h"
#include "scene/vMaterialTable.h"
#include "scene/vPrimitive.h"

/// For each structure that the group has been pushed into, a handle for each primitive slot.
struct vGeometry_Base::InstanceHandles {
  using Handles = std::vector<vBVH::OTIHandle>;

  Handles& Of(const vBVH* structure) {
    if (const auto found = byStructure.find(structure); found != byStructure.end()) return found->second;
    // The handles of a structure that has died are all empty.
    std::erase_if(byStructure,
                  [](const auto& entry) { return std::ranges::all_of(entry.second, &vBVH::OTIHandle::IsEmpty); });
    return byStructure[structure];
  }

  std::map<const vBVH*, Handles> byStructure;
};

namespace {

constexpr uint32_t kAnyIndex = 0xFFFFFFFF;
constexpr uint16_t kLastPriority = 0xFFFF;
constexpr uint16_t kDefaultBlendClass = 1;

/// The last level whose sag the camera's error metric reaches, or null when the full groups are to be drawn.
const vGeometry::LODGroup* ChooseLevelOfDetail(const vArray<vGeometry::LODGroup>& levels, const vCamera* camera,
                                               const ZUN::vTSphere<float>* sphere) {
  if (levels.IsEmpty() || !camera || !sphere) return nullptr;

  float factor = 0, scale = 0;
  camera->GetRenderSAG(factor, scale);
  const float metric = scale * sphere->radius * factor;
  if (!(metric > 0)) return nullptr;

  const vGeometry::LODGroup* chosen = nullptr;
  for (const vGeometry::LODGroup& level : levels) {
    if (!(metric >= level.sag)) break;
    chosen = &level;
  }
  return chosen;
}

/// Draws the group's primitives, as one command for each run of neighbours that share a mesh.
void PushDraws(vPushContext& context, vPacket& packet, const vGeometry::PrimitiveGroup& group, uint32_t sortGroup,
               vSemanticContext& semantics) {
  vDisplayList& list = *context.displayList;

  const handlep<vPrimitive>* slot = group.primitives.begin();
  const handlep<vPrimitive>* const end = group.primitives.end();
  const auto hasPrimitive = [&] { return slot != end && *slot; };
  while (hasPrimitive()) {
    // The depth is always 0: within a group of equal states, geometry is not sorted by distance.
    vSortKey run{
        .key = vSortKey::Generate(kLastPriority, sortGroup, context.cullingPass->sortOrder, packet.material,
                                  packet.matrix, 0.0f, group.geometryId, group.priority, (*slot)->GetMeshHash(),
                                  slot == group.primitives.begin(), false, kDefaultBlendClass, 0),
        .firstPacket = list.GetPacketCount()};
    packet.mesh = (*slot)->GetInputAssembly();
    const auto continuesRun = [&] { return hasPrimitive() && (*slot)->GetInputAssembly() == packet.mesh; };
    packet.draw = (*slot++)->GetDrawCommand();
    // Most runs are one primitive, whose packet goes straight to its command, not through the list's packets.
    if (!continuesRun()) {
      list.PushPacket(context, run.key, packet, semantics);
      continue;
    }
    list.AddPacket(packet, context, semantics);
    for (; continuesRun(); ++slot) {
      packet.draw = (*slot)->GetDrawCommand();
      list.AddPacket(packet, context, semantics);
    }
    run.packetCount = list.GetPacketCount() - run.firstPacket;
    list.AddSortKey(context.layerIndex, context.renderBatch, run);
  }
}

/// `kept` is the semantic context that the culling system keeps for the view, if any. A context of its own is made
/// only without one: it is large, and most pushes have one.
void PushDraws(vPushContext& context, vPacket& packet, const vGeometry::PrimitiveGroup& group, uint32_t sortGroup,
               vSemanticContext* kept) {
  packet.material = group.material.Get();
  packet.stateOverride = group.stateOverride;
  packet.rasterizerAction = group.rasterizerAction;
  if (!packet.material || group.primitives.IsEmpty()) return;
  if (kept) return PushDraws(context, packet, group, sortGroup, *kept);
  vSemanticContext own;
  vSemanticContext::CreateFromPushContext(context, own);
  PushDraws(context, packet, group, sortGroup, own);
}

/// Makes the group's primitives instances of every structure that the frame builds.
void PushInstances(vPushContext& context, handletd<vRenderMatrix> matrix, const vGeometry::PrimitiveGroup& group) {
  if (group.primitives.IsEmpty()) return;
  if (!group.instances.handles) group.instances.handles = std::make_shared<vGeometry_Base::InstanceHandles>();
  const vRenderPassDesc& pass = context.displayList->GetPassDesc();
  vMaterialTable* materials =
      pass.flags & vRenderPassDesc::kRequireRTMaterial ? context.displayList->GetMaterialTable() : nullptr;

  for (uint32_t slot = 0; slot < group.primitives.Count() && group.primitives[slot]; ++slot) {
    vPrimitive& primitive = *group.primitives[slot];
    primitive.PrepareRT();  // which does nothing the second time
    vBVH::TLASDesc instance{matrix, primitive.GetBLAS()};
    if (!instance.blas) continue;
    if (materials)
      std::tie(instance.material, instance.hitGroup) = materials->PushMaterialRT(context, group.material.Get(), pass);

    for (const auto& [resource, structure] : context.frameMap0) {
      if (!structure) return;
      auto& handles = group.instances.handles->Of(structure);
      handles.resize(group.primitives.Count());
      structure->AddBlasDesc(instance.blas);
      structure->AddTlasDesc(handles[slot], instance);
    }
  }
}

}  // namespace

void vGeometry::Push(vPushContext& context, const vPushParameters& parameters) const {
  if (!context.cullingPass || !context.displayList) return;

  vPacket packet{.matrix = parameters.worldMatrix};
  const vCullingPass& view = *context.cullingPass;
  for (const PrimitiveGroupFilter& filter : m_filters) {
    if ((filter.value & view.filterMask).none()) continue;
    if (const LODGroup* level = ChooseLevelOfDetail(filter.lodGroups, view.camera.Get(), parameters.boundingSphere)) {
      PushGroup(context, parameters, kAnyIndex, packet, *level);
      continue;
    }
    for (const PrimitiveGroup& group : filter.groups) PushGroup(context, parameters, kAnyIndex, packet, group);
  }
}

void vGeometry::GetPushAddresses(PushAddresses& addresses) const {
  enum Place : uint32_t { kGeometry, kFilter, kGroup, kPrimitives, kPrimitive, kDrawCommand };
  static_assert(kDrawCommand < kPushAddressCount);
  addresses = {};
  addresses[kGeometry] = this;
  if (m_filters.IsEmpty()) return;
  const PrimitiveGroupFilter& filter = m_filters[0];
  addresses[kFilter] = &filter;
  if (filter.groups.IsEmpty()) return;
  const PrimitiveGroup& group = filter.groups[0];
  addresses[kGroup] = &group;
  if (group.primitives.IsEmpty()) return;
  addresses[kPrimitives] = group.primitives.Data();
  const vPrimitive* primitive = group.primitives[0].value;
  if (!primitive) return;
  addresses[kPrimitive] = primitive;
  addresses[kDrawCommand] = primitive->GetDrawCommand().value;
}

void vGeometry_Base::PushGroup(vPushContext& context, const vPushParameters& parameters, uint32_t, vPacket& packet,
                               const PrimitiveGroup& group) const {
  if (parameters.rayTracing) {
    PushInstances(context, packet.matrix, group);
  } else {
    PushDraws(context, packet, group, m_sortGroup, parameters.semantics);
  }
}
