/*
 * Gathers images for the eyes as entries and hands them to the headset in one submission.
 * _CreateSubmission and _AddEntry fill the state; _ExecutePass only reads it and looks the
 * textures up again at each run.
 */
#include "passes/vHeadsetSubmitPassBase.h"

#include "graphics/vBackendManager.h"
#include "graphics/vHeadset.h"
#include "passes/vPassAuthoring.h"

namespace {

/// A back-end may reach headsets through an API other than the one that it renders with.
EGraphicsAPI GetSubmissionAPI() {
  constexpr EGraphicsAPI kInteropAPI{0};
  return vBackendManager::IsAPIForFeature(vBackendManager::Feature::HMD, kInteropAPI)
             ? kInteropAPI
             : vGraphicsCore::GetRenderingAPI();
}

}  // namespace

vHeadsetSubmitPassBase::vHeadsetSubmitPassBase() : vPassBase(GetSubmissionAPI()) {}

void vHeadsetSubmitPassBase::_CreateSubmission(const vPassCreationContext& context, const Header& header,
                                               bool submitsBackBuffer, IfAbsent ifAbsent) {
  _CreateCommon(context, header);
  m_submitsBackBuffer = submitsBackBuffer;
  m_ifAbsent = ifAbsent;
}

// An entry without a color image is stored too, but declares no resource. A depth image is
// optional and is declared only beside a color image.
void vHeadsetSubmitPassBase::_AddEntry(Images images, vStereoType::Type eye, bool highResolution) {
  constexpr uint32_t kInvalidId = 0xFFFFFFFF;
  m_entries.push_back({images, eye, highResolution});
  if (images.color == 0) return;
  m_resources.AddResource(images.color);
  if (images.depth != 0 && images.depth != kInvalidId) m_resources.AddResource(images.depth);
}

void vHeadsetSubmitPassBase::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  vArray<vStereoTexture> textures;
  for (const auto& [images, eye, highResolution] : m_entries) {
    // Under SubmitZeros an absent image still takes its place in the list. If the first of two is
    // absent, the second stays second; otherwise it moves up to first.
    if (const handletd<vTexture> color = _FindTextureHandle(context, images.color))
      textures.Append({highResolution, eye, color, _FindTextureHandle(context, images.depth)});
    else if (m_ifAbsent == IfAbsent::SubmitZeros)
      textures.Emplace();
  }
  // Runs even when no texture was found. An empty frame buffer handle stands for a pass that does
  // not submit the back buffer.
  vGraphicsCore::SubmitHMD(frame.renderBatch, frame.NextCommandId(), textures,
                           m_submitsBackBuffer ? frame.backBuffer : handletd<vFrameBuffer>());
}
