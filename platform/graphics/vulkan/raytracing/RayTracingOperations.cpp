/*
 * Carries out the engine's ray-tracing calls on acceleration structures and shader binding tables.
 * Calls that take a `vxResourceBatch` leave it unused and act at once, through `CreateObject` or
 * under a `LockedBackend`. Calls that take a `vxRenderBatch` check their arguments, copy what they
 * need and push an operation, which does its work later, when it is given a `CommandContext`.
 */
#include "graphics/vRayTracingOperations.h"

#include "graphics/vRasterizerManager.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/RenderBatch.h"
#include "graphics/vulkan/programs/ProgramStore.h"

using namespace gfx;

namespace {

/// The index of an instance has 24 bits.
constexpr uint32_t kMaxInstances = (1u << 24) - 1;

AccelerationStructures& StructuresOf(Backend& backend) { return backend.programs->rayTracing; }

}  // namespace

namespace vGraphicsCore {

void CreateBLAS(vxResourceBatch*, const vBLAS::Desc& desc, handletd<vBLAS>* out) {
  CreateObject(out, [&](Backend& backend) {
    // Without ray tracing the caller gets a default handle, and no message is logged from here.
    return backend.device.HasRayTracing() ? StructuresOf(backend).bottoms.Add({desc}) : handletd<vBLAS>();
  });
}

void DeleteBLAS(vxResourceBatch*, handletd<vBLAS> blas) {
  if (const LockedBackend backend; backend) StructuresOf(*backend).bottoms.Delete(blas);
}

void CreateTLAS(vxResourceBatch*, const vTLAS::Desc& desc, handletd<vTLAS>* out) {
  CreateObject(out, [&](Backend& backend) {
    // 16,777,215 instances pass and 16,777,216 are refused. The count is checked before the
    // device, so the refusal is logged even where there is no ray tracing.
    if (desc.instanceCount > kMaxInstances) {
      Refuse("a top-level structure cannot hold %u instances", desc.instanceCount);
      return handletd<vTLAS>();
    }
    return backend.device.HasRayTracing() ? StructuresOf(backend).tops.Add({desc.instanceCount}) : handletd<vTLAS>();
  });
}

void DeleteTLAS(vxResourceBatch*, handletd<vTLAS> tlas) {
  if (const LockedBackend backend; backend) StructuresOf(*backend).tops.Delete(tlas);
}

void BuildAccelerationStructure(vxRenderBatch* batch, const ZUN::vUInt128& key, const handletd<vBLAS>* structures,
                                uint32_t count, bool fastTrace) {
  if (!batch || !structures) return;
  std::vector<handletd<vBLAS>> unbuilt;
  // `wasBuilt` is read when the call is made, not when the operation runs. Handles that name
  // nothing are dropped here, and if no handle is left, no operation is pushed.
  for (const handletd<vBLAS> handle : std::span(structures, count)) {
    const auto* bottom = StructuresOf(batch->GetBackend()).bottoms.Find(handle);
    if (bottom && !bottom->wasBuilt) unbuilt.push_back(handle);
  }
  if (unbuilt.empty()) return;
  // The list is moved into the operation because `structures` belongs to the caller and need not
  // outlive this call.
  batch->PushOperation(key, [unbuilt = std::move(unbuilt), fastTrace](CommandContext& context) {
    StructuresOf(context.GetBackend()).BuildBottoms(context, unbuilt, fastTrace);
  });
}

void BuildAccelerationStructure(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vTLAS> tlas,
                                uint32_t instanceCount, const vTLAS::Instance* instances, bool compact) {
  if (!batch || (!instances && instanceCount != 0)) return;
  // The instances are copied for the same reason. With a count of 0 a null pointer is allowed, and
  // the build still goes ahead with an empty list. The lambda is `mutable` so that the copy can be
  // moved out, which means that the operation can deliver its instances only once.
  batch->PushOperation(
      key, [tlas, copy = std::vector(instances, instances + instanceCount), compact](CommandContext& context) mutable {
        StructuresOf(context.GetBackend()).BuildTop(context, tlas, std::move(copy), compact);
      });
}

void CompactAS(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vTLAS> source, handletd<vTLAS> destination) {
  if (!batch) return;
  batch->PushOperation(key, [source, destination](CommandContext& context) {
    StructuresOf(context.GetBackend()).CompactTop(context, source, destination);
  });
}

void CreateSBT(vxResourceBatch*, const vSBT::Desc& desc, handletd<vSBT>* out, EMemoryType) {
  CreateObject(out, [&](Backend& backend) {
    const auto* program = backend.programs->programs.FindLive(desc.pipeline);
    if (!program || !(*program)->RunsAt(vk::PipelineBindPoint::eRayTracingKHR)) {
      Refuse("a shader binding table needs a ray-tracing program");
      return handletd<vSBT>();
    }
    return backend.programs->bindingTables.Add(BindingTable(desc));
  });
}

void UpdateSBT(vxResourceBatch*, handletd<vSBT> table, const vSBT::UpdateData& update, EMemoryType) {
  // The lock is a local of the whole function, since `found` points into the backend's table and
  // must not be used after the lock is gone.
  const LockedBackend backend;
  if (BindingTable* found = backend ? backend->programs->bindingTables.FindLive(table) : nullptr)
    found->Update(*backend, update);
}

void DeleteSBT(vxResourceBatch*, handletd<vSBT> table) {
  if (const LockedBackend backend; backend) backend->programs->bindingTables.Delete(table);
}

}  // namespace vGraphicsCore

vStatus vRasterizerManager::GetRayTracingProperties(vRayTracingProperties& properties) const {
  const LockedBackend backend;
  // A `handleSize` of 0 stands for no ray tracing: default properties are returned together with a
  // failing status.
  properties = backend ? StructuresOf(*backend).GetProperties() : vRayTracingProperties();
  return ToStatus(properties.handleSize != 0);
}
