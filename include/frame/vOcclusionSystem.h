#pragma once

#include <cstdint>
#include <utility>

#include "kernel/vArray.h"
#include "kernel/vBitSet.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vSIMDArray.h"
#include "kernel/vString.h"
#include "kernel/vTMatrix44.h"

class vCamera;
class vRenderMatrix;
class vShaderOptions;
struct vExecuteContext;
struct vOcclusionContext;

/// A box in its node's own space. The w components are not used.
struct vAABB {
  ZUN::vVec4f center;
  ZUN::vVec4f halfSize;
};

namespace vCullOutput {
/// How the record begins that a host's culling system keeps of a node.
struct Data {
  uint32_t visibilityMask = 0;  ///< 0 when the host's own tests have dropped the node
};
}  // namespace vCullOutput

/// Asks the GPU which nodes are hidden behind what a frame has drawn. It serves a host's culling system, which
///  1. keeps its nodes' boxes in a context with `SetAABB`,
///  2. once a frame calls `QueryNodes` and puts the context into `vPushContext::occlusionContext`, where the pass
///     "Occlusion" finds it, and
///  3. reads with `GetResults` what an earlier frame has answered. Nothing waits for the device.
///
/// A context locks itself, so the host may cull on another thread than the frame's. With a null context every function
/// does nothing, and gives false or nulls.
namespace vOcclusionSystem {

using vOcclusionContextImpl = vOcclusionContext;
using BoxScale = float;

enum class EMode : uint32_t {
  UploadOnly = 0,  ///< nothing is tested, and the query stays open
  Mono = 1,        ///< one depth buffer, seen from the push context's camera
  Stereo = 2,      ///< two depth buffers and two cameras; a node is visible when either sees it
  TwoGPUs = 3,     ///< one depth buffer on each of two GPUs; a node is visible when either sees it
};

// The values of a result.
inline constexpr uint8_t kOccluded = 0;
inline constexpr uint8_t kVisible = 1;
inline constexpr uint8_t kNotTested = 255;

/// Node ids and box indices index arrays. Larger ones than this are never tested.
inline constexpr uint32_t kMaxIndex = 0x00FFFFFF;

/// One box to test, which is also one vertex of the draw that tests it.
struct QueryEntry {
  uint32_t boxIndex = 0;
  uint32_t matrixSlot = 0;

  bool operator==(const QueryEntry&) const = default;
};

/// Loads the effects "Occlusion", "OcclusionPackResult" and "WorldView"; without them the context never gets results.
/// Frame thread, between frames. Null when memory is exhausted.
VRENDER_API vOcclusionContextImpl* CreateContext();
/// Waits for the read-backs in flight. Frame thread, between frames, and before the engine stops.
VRENDER_API void DeleteContext(vOcclusionContextImpl* context);

/// Stores the box of a query position, and outdates the results of `nodeId`. A box whose half size is above half the
/// largest float stands for one without bounds: its position is not tested until it gets another.
VRENDER_API void SetAABB(vOcclusionContextImpl* context, uint32_t boxIndex, const vAABB& box, uint32_t nodeId);

/// Says what the next `Execute` tests. Position i of the three parallel arguments has box i.
///
/// `dirty` marks the positions whose world matrix has changed; the bits of those that are read are reset. `cullData`
/// may be null; otherwise it has an element for each node id up to and including `cullDataBound`, and a node whose
/// element is null or has an empty mask is left out. So is a position without a box or without a persistent matrix.
///
/// An eleventh query, while ten have been executed and not yet answered, is a fatal error.
VRENDER_API void QueryNodes(vOcclusionContextImpl* context, const vArray<handletd<vRenderMatrix>>& matrices,
                            ZUN::vBitSet& dirty, const ZUN::vSIMDArray<uint32_t, 4>& nodeIds,
                            const vCullOutput::Data* const* cullData, uint32_t cullDataBound);

/// Copies the latest answers, by node id, over the start of `results`, which is not resized. There are none before the
/// first read-back, and none beyond the highest id ever queried.
VRENDER_API void GetResults(vOcclusionContextImpl* context, vArray<uint8_t>& results);
/// The same, and adds the number of occluded nodes among those copied to `occluded`.
VRENDER_API void GetResultsWithCounters(vOcclusionContextImpl* context, vArray<uint8_t>& results, uint32_t& occluded);
/// Whether the node's box is still the one that the latest answers are about. Changes are counted modulo 16, and those
/// between two uploads count once.
VRENDER_API bool IsOcclusionResultValid(const vOcclusionContextImpl* context, uint32_t nodeId);

// For the pass, on the frame thread.

/// Gives the context's materials their techniques and options, the first time. The suffix has no effect.
VRENDER_API void PrepareMaterials(vOcclusionContextImpl* context, const ZUN::vString& techniqueSuffix);
/// `boxScale` multiplies every half size.
VRENDER_API void SetOcclusionParameters(vOcclusionContextImpl* context, bool debugBoxes, BoxScale boxScale);
/// Uploads the open query, draws its boxes against the depth resources, and asks for the answers. The pass must have
/// three automatic frame buffers: the first depth, the second depth, and the first depth with a colour target.
/// Without an open query it does nothing. Where a depth texture, a camera or an effect is missing the query stays open.
VRENDER_API void Execute(vOcclusionContextImpl* context, const vExecuteContext& execution, EMode mode, uint32_t depthId,
                         uint32_t secondDepthId, handletd<vShaderOptions> options, const vCamera* firstCamera,
                         const vCamera* secondCamera);

// For the semantics.

/// How many matrix slots the last upload's compute pass covers, and how many of them one of its threads takes.
VRENDER_API void QueryInfo(const vOcclusionContextImpl* context, uint32_t& count, uint32_t& groupSize);
/// The cameras of the last `Execute` in stereo or on two GPUs. The context keeps them alive.
VRENDER_API std::pair<const vCamera*, const vCamera*> GetCameras(const vOcclusionContextImpl* context);
/// From the view space of the first of those to that of the second. Without both, `matrix` is left as it is.
VRENDER_API void ComputePassageMatrix(const vOcclusionContextImpl* context, ZUN::vMatrix44f& matrix);

// For the engine's life cycle.

void CreateDeclarations();
void ReleaseDeclarations();

namespace tests {

struct Results {
  vArray<uint32_t> nodeIds;
  uint32_t highestNodeId = 0;
  vArray<uint32_t> usedMatrixSlots;  ///< the words of a bit set
  vArray<QueryEntry> entries;
};

/// A copy of the open query, for diagnosis. Opens an empty one if there is none.
VRENDER_API void GetQueryNodeResults(vOcclusionContextImpl* context, Results& results);

}  // namespace tests
}  // namespace vOcclusionSystem
