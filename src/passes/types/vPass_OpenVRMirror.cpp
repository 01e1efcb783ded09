/*
 * Shows the central part of a headset image in a desktop window. The window is acquired under the
 * "Feedback" id, created when needed, shown in _Prepare and released in the destructor.
 * _ExecutePass takes the picture from "Feedback" but its proportions from "Left", computes the two
 * rectangles, then clears, blits and presents in that order.
 */
#include "passes/types/vPass_OpenVRMirror.h"

#include <utility>

#include "frame/vStateContext.h"
#include "passes/vPassAuthoring.h"

namespace {

struct MirrorHeader : vPassHeader {
  uint32_t left = 0;
  uint32_t feedback = 0;
  bool isSLI = false;
};

/// Fits the centre of the eye's image into the window, between bars. False when either is empty.
bool ComputeMirrorBlitRects(vCommandData_Blit& blit, ZUN::vTVec2<int> imageSize, ZUN::vTVec2<int> windowSize,
                            bool flip) {
  constexpr float kLeft = 0.15f, kRight = 0.85f, kTop = 0.25f, kBottom = 0.75f;
  if (imageSize.x <= 0 || imageSize.y <= 0 || windowSize.x <= 0 || windowSize.y <= 0) return false;
  const ZUN::vVec2f image(imageSize), window(windowSize);
  // Y runs from the larger value to the smaller, as in the destination without a flip, so the
  // picture keeps its orientation: a 2000 by 2000 image gives {300, 1500, 1700, 500}.
  blit.source.zone = {kLeft * image.x, kBottom * image.y, kRight * image.x, kTop * image.y};

  // Proportions of the cropped part, not the whole image. For 2000 by 2000 it is 1400 / 1000 =
  // 1.4. A window of 1210 by 840 is wider, about 1.44, so each side gets a bar of (1210 - 840 *
  // 1.4) / 2 = 17 pixels. A narrower window gets bars above and below instead.
  const float aspect = (kRight - kLeft) * image.x / ((kBottom - kTop) * image.y);
  const ZUN::vVec2f bar = window.x / window.y > aspect ? ZUN::vVec2f((window.x - window.y * aspect) / 2, 0)
                                                       : ZUN::vVec2f(0, (window.y - window.x / aspect) / 2);
  float y0 = window.y - bar.y, y1 = bar.y;
  // Swapping the destination's ends alone reverses its direction against the source and mirrors
  // the picture vertically. The bars are equal, so they stay in place.
  if (flip) std::swap(y0, y1);
  blit.destination.zone = {bar.x, y0, window.x - bar.x, y1};
  return true;
}

}  // namespace

vPass_OpenVRMirror::~vPass_OpenVRMirror() {
  // Released under the id it was acquired with, and just when this pass holds a window.
  if (m_window) vRenderWindow::Release(m_feedback);
}

void vPass_OpenVRMirror::Register() { vPassFactory::Register<vPass_OpenVRMirror>("OpenVRMirror"); }

void vPass_OpenVRMirror::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<MirrorHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.ReadNameId("Left", header->left);
  context.ReadNameId("Feedback", header->feedback);
  context.Read("SLI", header->isSLI);
}

void vPass_OpenVRMirror::_Create(const vPassCreationContext& context) {
  constexpr uint32_t kWidth = 1210, kHeight = 840;
  const auto* header = context.GetHeader<MirrorHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  m_left = header->left;
  m_feedback = header->feedback;
  m_isSLI = header->isSLI;
  m_resources.AddResource(m_left);
  m_resources.AddResource(m_feedback);
  // The window is created only if Acquire returns true; otherwise m_window is used as Acquire left
  // it.
  if (vRenderWindow::Acquire(m_feedback, m_window))
    vRenderWindow::Create(m_window, kWidth, kHeight, "NORVELTRANIX - HMD Mirror");
}

void vPass_OpenVRMirror::_Prepare(vExecuteContext&) const { vRenderWindow::Show(m_window, true); }

void vPass_OpenVRMirror::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  const handletd<vTexture> shown = _FindTextureHandle(context, m_feedback);
  // Both maps must resolve, though "Left" gives no pixels, because its size is needed below. A
  // hidden window costs no commands.
  if (!shown || !_FindTextureHandle(context, m_left) || !vRenderWindow::IsShown(m_window)) return;

  // The layout is that of "Left", whatever the size of what is shown.
  ZUN::vTVec2<int> imageSize, windowSize;
  if (Failed(_FindResource(context, m_left)->GetSize(imageSize))) return;
  // Queried on each execution, so the bars follow a resized window.
  vRenderWindow::GetClientSize(m_window, windowSize);
  const handletd<vFrameBuffer> target = vRenderWindow::GetFrameBuffer(m_window);
  vCommandData_Blit blit = {.source = {.handle = shown.value},
                            .destination = {.handle = target.value, .kind = vSurfaceKind::FrameBuffer},
                            .rowOrder = vCommandData_Blit::RowOrder::Raw};
  // An empty image or window would lead to a division by zero in the proportions, so the function
  // refuses it and nothing is drawn or presented.
  if (!ComputeMirrorBlitRects(blit, imageSize, windowSize, !m_isSLI)) return;

  // The clear names no colour: the bars are black because a window's frame buffer starts so, at every new size.
  vGraphicsCore::SetContext(frame.renderBatch, frame.NextCommandId(), target);
  // Clears before the blit, which covers just the area between the bars.
  frame.stateContext->ClearTexture(frame, {{.mask = vClearMask::BackBuffer}, target.value});
  vGraphicsCore::Blit(frame.renderBatch, frame.NextCommandId(), blit);
  vRenderWindow::Present(m_window, frame.NextCommandId());
}
