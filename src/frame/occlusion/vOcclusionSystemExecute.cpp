// The GPU's side of a context: the upload, the draws of each mode, and the request for the answers.

#include <cstdio>
#include <span>

#include "frame/occlusion/vOcclusionContext.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "frame/vStateContext.h"
#include "kernel/vAlign.h"
#include "passes/vPassExecutionScope.h"
#include "scene/vRuntimeMaterial.h"

namespace vOcclusionSystem {
namespace {

using Experimental::vReadBack::BufferDesc;
using Experimental::vReadBack::CallbackDesc;

/// The pass's automatic frame buffers are the depth of each view, and then this one.
constexpr uint32_t kDebugFramebuffer = kViewCount;

/// False when memory is exhausted.
bool Update(vOcclusionContext& context) {
  VRENDER_PROFILE_SCOPE("vOcclusion::Update");
  const QueryThreadData& query = context.query.Get();
  vxResourceBatch* batch = vGraphicsCore::AcquireResourceBatch();
  // A box set after this upload is not in it, so its node's stamp must be free to step again.
  context.stampedIds.ResetAll();
  context.matrices.Upload(batch, query.usedSlots);
  context.boxes.Upload(batch);
  // Kept in a variable so that the batch is released on failure too.
  const bool hasBuffers = context.buffers.Upload(batch, query.entries);
  vGraphicsCore::ReleaseResourceBatch(batch);
  // The read-back writes into these bits, so they must have room for every word before
  // RequestAnswers passes them on.
  return hasBuffers && context.answers.AllocateBits(context.buffers.GetWordCount());
}

vTextureResource* FindTexture(const vExecuteContext& execution, uint32_t id) {
  const ZUN::vRefPtr<vPassRuntimeResource>* resource = execution.resources.Find(id);
  return resource && *resource ? (*resource)->GetTexture() : nullptr;
}

/// The commands that turn an uploaded query into packed bits.
class BoxTest {
 public:
  /// One depth buffer, and the camera that it was drawn from.
  struct View {
    vTextureResource* depth = nullptr;
    const vCamera* camera = nullptr;
  };

  // Lives for one Execute. Prepare must succeed before Record, which draws from the records that
  // Prepare fills. The context, execution and views are only referred to and must outlive the
  // object, and pushContext must not be null.
  BoxTest(const vOcclusionContext& context, const vExecuteContext& execution, handletd<vShaderOptions> options,
          std::span<const View> views)
      : m_context(context),
        m_execution(execution),
        m_frame(*execution.pushContext),
        m_options(options),
        m_views(views) {}

  /// False when a buffer or a program is missing: every box would then read as hidden.
  bool Prepare() {
    bool isReady = PrepareWorldView();
    for (uint32_t view = 0; view < m_views.size(); ++view) isReady = isReady && PrepareView(view);
    return isReady;
  }

  void Record() {
    // Each barrier separates a step from the one that reads its output: here the uploads must
    // arrive before the compute pass reads the matrices and used slots.
    Barrier(vMemoryBarrier::BufferUpdate | vMemoryBarrier::UnorderedBuffer);
    ComputeWorldViews();
    // The box shaders fetch the world-view matrices as a texture, matricesTex.
    Barrier(vMemoryBarrier::TextureFetch);

    const vPrimitive& boxes = m_context.buffers.GetBoxPrimitive();
    for (uint32_t view = 0; view < m_views.size(); ++view) Draw(view, view, m_prepared[view].occlusion, boxes);
    // The words that the box draws stored now become vertices, hence ElementArray. Drawing the
    // boxes of all views first lets one barrier serve them together.
    Barrier(vMemoryBarrier::UnorderedBuffer | vMemoryBarrier::ElementArray);
    for (uint32_t view = 0; view < m_views.size(); ++view)
      Draw(view, view, m_prepared[view].pack, m_context.buffers.GetView(view).packPrimitive);
    // Makes the packed bits available to the read-back that RequestAnswers records next.
    Barrier(vMemoryBarrier::UnorderedBuffer | vMemoryBarrier::BufferUpdate);

    // Debug boxes go to their own framebuffer, and are left out where their material did not get
    // ready.
    for (uint32_t view = 0; view < m_views.size(); ++view)
      if (m_prepared[view].debugBoxes.shader) Draw(view, kDebugFramebuffer, m_prepared[view].debugBoxes, boxes);
  }

 private:
  struct PreparedView {
    vRuntimeMaterial occlusion;
    vRuntimeMaterial debugBoxes;
    vRuntimeMaterial pack;
  };

  /// Fails for an effect without that parameter, such as the one that stands in for a missing file.
  static bool SetStorage(vMaterial& material, const char* name, handletd<vBuffer> buffer) {
    return buffer && Succeeded(material.SetParameterUnorderedBuffer(name, buffer));
  }

  bool PrepareMaterial(const vMaterial& material, vRuntimeMaterial& record) const {
    material.Prepare(m_options, m_execution.resources, m_frame.passSystemRuntime->GetPassSlots(), record,
                     vColorMode::SRGB);
    return record.shader != nullptr;
  }

  // Parameters go in before PrepareMaterial, since Record binds the filled record and not the
  // material.
  bool PrepareWorldView() {
    vMaterial& material = *m_context.materials.worldView;
    const MatrixMirror& matrices = m_context.matrices;
    return SetStorage(material, "worldBuffer", matrices.GetWorldBuffer()) &&
           SetStorage(material, "worldViewBuffer", matrices.GetWorldViewBuffer()) &&
           SetStorage(material, "worldVisibility", matrices.GetUsedSlotsBuffer()) &&
           PrepareMaterial(material, m_worldView);
  }

  bool PrepareBoxMaterial(vMaterial& material, vTextureResource& depth, vRuntimeMaterial& record) const {
    // The material outlives this call, so the option is set or cleared each time to fit the
    // present depth buffer.
    if (depth.GetDesc().sampleCount > 1)
      material.EnableOption("MultisampledDepth");
    else
      material.DisableOption("MultisampledDepth");
    (void)material.SetParameterTexture("depthTex", &depth);  // an effect may rely on the depth test alone
    // The result is kept rather than returned at once, so that depthTex is cleared on failure as
    // well.
    const bool isReady =
        m_context.boxes.GetBuffer() &&
        Succeeded(material.SetParameterBuffer("bboxesTex", m_context.boxes.GetBuffer())) &&
        Succeeded(material.SetParameterBuffer("matricesTex", m_context.matrices.GetWorldViewBuffer())) &&
        PrepareMaterial(material, record);
    (void)material.SetParameterTexture("depthTex", nullptr);  // the context may outlive the pass system
    return isReady;
  }

  bool PrepareView(uint32_t view) {
    const Materials::View& materials = m_context.materials.views[view];
    const TestBuffers::View& buffers = m_context.buffers.GetView(view);
    PreparedView& prepared = m_prepared[view];
    // Debug boxes are optional: a failure here does not stop the test.
    if (m_context.debugBoxes) PrepareBoxMaterial(*materials.debugBoxes, *m_views[view].depth, prepared.debugBoxes);
    // Each view has materials of its own, so preparing one leaves the other's buffers and depth in
    // place.
    return SetStorage(*materials.occlusion, "visibilityBuffer", buffers.visibility.Get()) &&
           SetStorage(*materials.pack, "outputBuffer", buffers.packedBits.Get()) &&
           PrepareBoxMaterial(*materials.occlusion, *m_views[view].depth, prepared.occlusion) &&
           PrepareMaterial(*materials.pack, prepared.pack);
  }

  void Barrier(uint32_t flags) { vGraphicsCore::__faststorefence(m_frame.renderBatch, m_frame.NextCommandId(), flags); }

  void Bind(uint32_t view, const vRuntimeMaterial& material) {
    // Must be set before the bind, where the material's semantics read the frame's camera.
    m_frame.camera = const_cast<vCamera*>(m_views[view].camera);  // semantics only read it
    vPushContext::BindMaterial(m_frame, material);
  }

  /// For the first view; the second gets from there to its own space with "OcclusionCamera".
  void ComputeWorldViews() {
    constexpr uint32_t kSlotsPerGroup = Materials::kLocalSize * Materials::kSlotsPerThread;
    // A group covers 16 * 16 = 256 slots, so 300 slots round up to 512 and take 2 groups.
    const uint32_t groups = ZUN::AlignUp(m_context.matrices.GetWorldViewCount(), kSlotsPerGroup) / kSlotsPerGroup;
    Bind(0, m_worldView);
    m_frame.stateContext->Dispatch(m_frame, {groups, 1, 1});
    vPushContext::UnbindMaterial(m_frame);
  }

  // Serves the box and pack draws, where framebuffer equals view, and the debug boxes, where it
  // does not. Framebuffer, material and input assembly are undone at the end, so one draw leaves
  // none of them to the next.
  void Draw(uint32_t view, uint32_t framebuffer, const vRuntimeMaterial& material, const vPrimitive& primitive) {
    vPushContext::BindAutoFramebuffer(m_execution, framebuffer);
    Bind(view, material);
    m_frame.stateContext->SetInputAssembly(primitive.GetInputAssembly());
    m_frame.stateContext->ExecuteDraw(m_frame, primitive.GetDrawCommand());
    m_frame.stateContext->SetInputAssembly({});
    vPushContext::UnbindMaterial(m_frame);
    vPushContext::UnbindAutoFramebuffer(m_execution, framebuffer);
  }

  const vOcclusionContext& m_context;
  const vExecuteContext& m_execution;
  vPushContext& m_frame;
  const handletd<vShaderOptions> m_options;
  const std::span<const View> m_views;
  vRuntimeMaterial m_worldView;
  std::array<PreparedView, kViewCount> m_prepared;
};

// Called by the completion of a read-back rather than by Execute, so it takes the mutex itself.
void Complete(vOcclusionContext& context, uint32_t slot, uint32_t viewCount) {
  const std::lock_guard lock(context.mutex);
  // The highest id is that of all queries so far, so it covers the answered query even when
  // another has been built since.
  context.answers.Decode(slot, viewCount, context.query.Get().highestNodeId);
}

void _OcclusionCallback(vOcclusionContext& context, uint32_t slot) {
  VRENDER_PROFILE_SCOPE("OcclusionCallback2");
  Complete(context, slot, 1);
}

void _OcclusionCallbackStereo(vOcclusionContext& context, uint32_t slot) {
  VRENDER_PROFILE_SCOPE("OcclusionCallback Stereo2");
  Complete(context, slot, kViewCount);
}

void _RequestReadBack(vPushContext& frame, uint32_t slot, const BufferDesc& source, const CallbackDesc& completion) {
  vCommandData_PushDebugMarker marker;
  std::snprintf(marker.name.data(), marker.name.size(), "Buffer - %u", slot);
  const vPassGPUMarkerScope scope(frame, &marker);
  vGraphicsCore::ReadBack(frame.renderBatch, frame.commandCounter, source, completion);
}

/// Puts the current slot in flight.
void RequestAnswers(vOcclusionContext& context, vPushContext& frame, EMode mode) {
  // Fetched before Launch, which puts this slot in flight and may leave another as the current
  // one.
  const auto bits = context.answers.GetCurrent().bits;
  const uint32_t slot = context.answers.Launch();
  const uint32_t size = context.buffers.GetWordCount() * sizeof(uint32_t);
  const auto source = [&](uint32_t view) {
    return BufferDesc{context.buffers.GetView(view).packedBits.Get(), 0, size};
  };

  // Has no callback in the two-view modes: the completion of the second read-back decodes both
  // views, which counts on the first having arrived by then.
  CallbackDesc first{.destination = bits.front()};
  const CallbackDesc second{[&context, slot] { _OcclusionCallbackStereo(context, slot); }, bits.back()};
  if (mode == EMode::Mono) {
    first.callback = [&context, slot] { _OcclusionCallback(context, slot); };
    _RequestReadBack(frame, slot, source(0), first);
  } else if (mode == EMode::Stereo) {
    _RequestReadBack(frame, slot, source(0), first);
    _RequestReadBack(frame, slot, source(1), second);
  } else {
    vGraphicsCore::__faststorefence(frame.renderBatch, frame.NextCommandId(), vMemoryBarrier::MultiGPU);
    // Each GPU has packed its own view into the buffer of view 0, so one source serves two
    // destinations.
    vGraphicsCore::ReadBackSLI(frame.renderBatch, frame.commandCounter, source(0), first, second);
  }
}

}  // namespace

// Uploads the query, records its tests, and requests the answers. Every early return comes before
// Launch, so the current slot is then not put in flight and no answer is requested.
void Execute(vOcclusionContextImpl* context, const vExecuteContext& execution, EMode mode, uint32_t depthId,
             uint32_t secondDepthId, handletd<vShaderOptions> options, const vCamera* firstCamera,
             const vCamera* secondCamera) {
  if (!context) return;
  VRENDER_PROFILE_SCOPE("vOcclusion::Execute");
  const std::lock_guard lock(context->mutex);
  vPushContext* frame = execution.pushContext;
  const bool isStereo = mode == EMode::Stereo;
  if (!frame || !context->answers.HasCurrent() || (isStereo && !(firstCamera && secondCamera))) return;

  const bool hasTwoViews = isStereo || mode == EMode::TwoGPUs;
  // Set before anything is bound, because GetCameras hands these to semantics that ask during a
  // bind. In TwoGPUs mode either may be null, which ComputePassageMatrix allows for.
  if (hasTwoViews) context->cameras = {firstCamera, secondCamera};
  // Update comes first in the condition, so boxes and matrices are uploaded even in a mode that
  // draws nothing.
  if (!Update(*context) || !(hasTwoViews || mode == EMode::Mono)) return;

  const BoxTest::View both[] = {{FindTexture(execution, depthId), isStereo ? firstCamera : frame->camera},
                                {FindTexture(execution, secondDepthId), secondCamera}};
  // Only Stereo uses the second element; the other modes test depthId alone, with the frame's
  // camera.
  const std::span views(both, isStereo ? kViewCount : 1);
  for (const BoxTest::View& view : views)
    if (!view.depth || !view.camera) return;
  // isPrepared vouches for every material that BoxTest dereferences, and PrepareMaterial needs the
  // pass system's slots.
  if (!context->materials.isPrepared || !frame->passSystemRuntime) return;

  // An empty query is answered all the same, which drops the results of the one before.
  if (context->buffers.GetWordCount() != 0) {
    BoxTest test(*context, execution, options, views);
    if (!test.Prepare()) return;
    test.Record();
  }
  RequestAnswers(*context, *frame, mode);
}

}  // namespace vOcclusionSystem
