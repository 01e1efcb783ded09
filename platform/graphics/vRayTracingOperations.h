#pragma once

#include <cstdint>

#include "graphics/vBuffer.h"
#include "graphics/vHandles.h"
#include "graphics/vRTMesh.h"
#include "graphics/vRayTracing.h"
#include "kernel/vExport.h"
#include "kernel/vUInt128.h"

// The ray-tracing operations of vGraphicsCore. The rules in vGraphicsCore.h hold for them too. On a device without
// ray tracing (see vRasterizerManager::GetRayTracingProperties) every creation gives handle 0.
namespace vGraphicsCore {

/// Rays pass through the structure until it has been built.
VRENDER_API void CreateBLAS(vxResourceBatch* batch, const vBLAS::Desc& desc, handletd<vBLAS>* out);
VRENDER_API void DeleteBLAS(vxResourceBatch* batch, handletd<vBLAS> blas);
VRENDER_API void CreateTLAS(vxResourceBatch* batch, const vTLAS::Desc& desc, handletd<vTLAS>* out);
VRENDER_API void DeleteTLAS(vxResourceBatch* batch, handletd<vTLAS> tlas);

/// Builds those of the structures that have not been built yet, from what their buffers hold when the command runs.
/// `fastTrace` spends more time on the build to make rays quicker.
VRENDER_API void BuildAccelerationStructure(vxRenderBatch* batch, const ZUN::vUInt128& key,
                                            const handletd<vBLAS>* structures, uint32_t count, bool fastTrace);
/// Builds the structure anew from a copy of the instances, and keeps their bottom-level structures alive. `compact`
/// says that it will stay as it is for long: it is then built for quick rays, and the bottom-level structures are
/// compacted.
VRENDER_API void BuildAccelerationStructure(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vTLAS> tlas,
                                            uint32_t instanceCount, const vTLAS::Instance* instances, bool compact);
/// Makes `destination` a copy of `source` that takes no more memory than it needs.
VRENDER_API void CompactAS(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vTLAS> source,
                           handletd<vTLAS> destination);

VRENDER_API void CreateSBT(vxResourceBatch* batch, const vSBT::Desc& desc, handletd<vSBT>* out,
                           EMemoryType memory = EMemoryType::Static);
/// A table that does not fit the device's alignments or its program's groups is refused, and traces nothing.
VRENDER_API void UpdateSBT(vxResourceBatch* batch, handletd<vSBT> table, const vSBT::UpdateData& update,
                           EMemoryType memory = EMemoryType::Static);
VRENDER_API void DeleteSBT(vxResourceBatch* batch, handletd<vSBT> table);

}  // namespace vGraphicsCore
