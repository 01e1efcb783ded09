// The side of a context that the host and the semantics see. vOcclusionSystemExecute.cpp has the GPU's.

#include "frame/vOcclusionSystem.h"

#include <algorithm>
#include <new>

#include "frame/occlusion/vOcclusionContext.h"
#include "kernel/vTaskManager.h"

namespace vOcclusionSystem {
namespace {

// QueryNodes waits before it takes the mutex: a task that needed the mutex could not finish while
// the waiting thread held it.
void WaitForUploads() { ZUN::vTaskManager::GetInstance()->WaitTask(ZUN::vTaskManager::Task::OcclusionUpload); }

// Copies at most as many bytes as the caller's array holds and never resizes it. With 100 results
// and room for 64, the span covers 64; with 10 results, the rest of the array keeps its old
// contents.
std::span<const uint8_t> CopyResults(vOcclusionContext& context, vArray<uint8_t>& results) {
  const std::lock_guard lock(context.mutex);
  const vArray<uint8_t>& latest = context.answers.GetResults();
  const uint32_t count = std::min(latest.Count(), results.Count());
  std::copy_n(latest.Data(), count, results.Data());
  // Execute does nothing without a current slot, so the query has no use and is emptied.
  if (!context.answers.HasCurrent()) context.query.Clear();
  return {results.Data(), count};
}

}  // namespace

vOcclusionContextImpl* CreateContext() { return new (std::nothrow) vOcclusionContext; }

void DeleteContext(vOcclusionContextImpl* context) {
  if (!context) return;
  WaitForUploads();
  // The completions of its read-backs name the context, so every frame that may be in flight must end first.
  constexpr int kFlushCommits = 4;
  for (int i = 0; i < kFlushCommits; ++i) vGraphicsCore::Commit(0, true);
  delete context;
}

void SetAABB(vOcclusionContextImpl* context, uint32_t boxIndex, const vAABB& box, uint32_t nodeId) {
  if (!context) return;
  const std::lock_guard lock(context->mutex);
  // Several boxes set for a node between two uploads step its stamp once, since one upload carries
  // them all. An id above kMaxIndex gets no stamp, but its box is still stored.
  if (nodeId <= kMaxIndex && !context->stampedIds.Test(nodeId)) {
    context->stampedIds.Set(nodeId);
    context->stamps.Step(nodeId);
  }
  context->boxes.Set(boxIndex, box);
}

void QueryNodes(vOcclusionContextImpl* context, const vArray<handletd<vRenderMatrix>>& matrices, ZUN::vBitSet& dirty,
                const ZUN::vSIMDArray<uint32_t, 4>& nodeIds, const vCullOutput::Data* const* cullData,
                uint32_t cullDataBound) {
  if (!context) return;
  WaitForUploads();
  const std::lock_guard lock(context->mutex);
  Answers::Slot& slot = context->answers.GetCurrent();

  const std::span positions(matrices.Data(), std::min(matrices.Count(), nodeIds.Count()));
  // Must precede Build, whose IsTested accepts only positions whose matrix the mirror holds.
  context->matrices.Fetch(positions, dirty);
  context->query.Build({positions, nodeIds, cullData, cullDataBound, context->boxes, context->matrices});
  // The slot keeps the ids and stamps as they were when asked, so a box changed while the answer
  // is under way can show up as a stamp mismatch.
  slot.nodeIds = context->query.Get().nodeIds;
  slot.stamps = context->stamps;
}

void GetResults(vOcclusionContextImpl* context, vArray<uint8_t>& results) {
  if (context) CopyResults(*context, results);
}

void GetResultsWithCounters(vOcclusionContextImpl* context, vArray<uint8_t>& results, uint32_t& occluded) {
  // Adds to the caller's counter, and counts only the bytes that were copied.
  if (context) occluded += static_cast<uint32_t>(std::ranges::count(CopyResults(*context, results), kOccluded));
}

bool IsOcclusionResultValid(const vOcclusionContextImpl* context, uint32_t nodeId) {
  if (!context) return false;
  const std::lock_guard lock(context->mutex);
  const std::optional<uint8_t> answered = context->answers.GetCompletedStamps().Get(nodeId);
  // A SetAABB that steps the stamp makes the answer stale until one asked with the new stamp
  // completes; a node without an answer is not valid.
  return answered && answered == context->stamps.Get(nodeId);
}

void PrepareMaterials(vOcclusionContextImpl* context, const ZUN::vString& /*techniqueSuffix*/) {
  if (!context) return;
  const std::lock_guard lock(context->mutex);
  context->materials.Prepare();
}

void SetOcclusionParameters(vOcclusionContextImpl* context, bool debugBoxes, BoxScale boxScale) {
  if (!context) return;
  const std::lock_guard lock(context->mutex);
  context->boxes.SetScale(boxScale);
  context->debugBoxes = debugBoxes;
}

void QueryInfo(const vOcclusionContextImpl* context, uint32_t& count, uint32_t& groupSize) {
  if (!context) return;
  const std::lock_guard lock(context->mutex);
  // The count includes unused slots below the highest used one.
  count = context->matrices.GetWorldViewCount();
  groupSize = Materials::kSlotsPerThread;
}

std::pair<const vCamera*, const vCamera*> GetCameras(const vOcclusionContextImpl* context) {
  if (!context) return {};
  const std::lock_guard lock(context->mutex);
  // The context's references keep the cameras alive past the lock, until a later Execute replaces
  // them.
  return {context->cameras.front().Get(), context->cameras.back().Get()};
}

void ComputePassageMatrix(const vOcclusionContextImpl* context, ZUN::vMatrix44f& matrix) {
  const auto [first, second] = GetCameras(context);
  // Leads from the first camera's view space through world space to the second's; with either
  // camera missing, the matrix stays as the caller passed it.
  if (first && second) matrix = ZUN::vMatrix44f(first->GetInvViewMatrix().Then(second->GetViewMatrix()));
}

void tests::GetQueryNodeResults(vOcclusionContextImpl* context, Results& results) {
  if (!context) return;
  const std::lock_guard lock(context->mutex);
  const QueryThreadData& query = context->query.Get();
  results = {context->answers.GetCurrent().nodeIds, query.highestNodeId, query.usedSlots.GetWords(), query.entries};
}

}  // namespace vOcclusionSystem
