/*
 * Runs the occlusion system for one view, for stereo or for two GPUs, according to the "Mode" key.
 * _Create stores the settings and registers three framebuffers in a fixed order: first depth,
 * second depth, then first depth with colour. _ExecutePass picks the cameras for the mode,
 * prepares the system's materials and parameters, and then executes it.
 */
#include "passes/types/vPass_Occlusion.h"

#include <algorithm>

#include "frame/vRequestOptions.h"
#include "passes/vPassAuthoring.h"

namespace {

using vOcclusionSystem::EMode;

struct OcclusionHeader : vPassHeader {
  uint32_t depthId = 0;
  uint32_t secondDepthId = 0;
  uint32_t colorId = 0;
  uint32_t mode = 0;
  vPoolList cameraIndices;
  vPoolList shaderOptions;
  vPoolString techniqueSuffix;
  bool debugBoxes = false;
};

// Two values stand for an absent id: 0, the default in the header, and UINT32_MAX.
bool IsGiven(uint32_t id) { return id != 0 && id != UINT32_MAX; }

}  // namespace

void vPass_Occlusion::Register() { vPassFactory::Register<vPass_Occlusion>("Occlusion"); }

void vPass_Occlusion::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<OcclusionHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  vPassSystemUtils::ReadShaderOptions(context, header->shaderOptions);
  context.ReadNameId("DepthLeft", header->depthId);
  context.ReadNameId("ColorLeft", header->colorId);
  context.ReadNameId("DepthRight", header->secondDepthId);
  // An unknown mode is reported but kept; _Create casts it as it stands, and it matches neither
  // camera case in _ExecutePass.
  if (context.Read("Mode", header->mode) && header->mode > static_cast<uint32_t>(EMode::TwoGPUs)) {
    context.Tell("%s : \"Mode\" %u is none of 0 (upload only), 1 (one view), 2 (stereo) or 3 (two GPUs); the pass "
                 "uploads its queries and tests none",
                 "vPassSystem::Read", header->mode);
  }
  context.Read("DebugBox", header->debugBoxes);
  context.ReadIntegers("CameraIndices", header->cameraIndices);
  context.Read("TechniqueSuffix", header->techniqueSuffix);
}

void vPass_Occlusion::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<OcclusionHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _RemoveSkipFlag();
  m_mode = static_cast<EMode>(header->mode);
  m_depthId = header->depthId;
  m_secondDepthId = header->secondDepthId;
  m_debugBoxes = header->debugBoxes;
  m_shaderOptions = _BuildShaderOptions(context, header->shaderOptions);
  m_techniqueSuffix = context.GetString(header->techniqueSuffix);
  const std::vector<uint32_t> indices = context.GetValues<uint32_t>(header->cameraIndices);
  // Copies no more than the array holds. Surplus indices are dropped, and a short list leaves the
  // remaining entries at their earlier values.
  std::copy_n(indices.begin(), std::min(indices.size(), m_cameraIndices.size()), m_cameraIndices.begin());

  // Each of the framebuffers needs the first depth map, so without it none is registered.
  if (!IsGiven(m_depthId)) return;
  _AddFramebuffer(m_depthId, 0);
  _AddFramebuffer(IsGiven(m_secondDepthId) ? m_secondDepthId : m_depthId, 0);  // without one it only holds the place
  // Comes third even when no colour is named; _AddFramebuffer then leaves it with depth alone.
  _AddFramebuffer(m_depthId, header->colorId);
}

void vPass_Occlusion::_AddFramebuffer(uint32_t depthId, uint32_t colorId) {
  vAutoFrameBuffer::Desc desc{.attachmentCount = 1};
  desc.attachments[0] = {.resource = depthId, .slot = vFrameBuffer::kDepthStencilPoint};
  // The post-increment puts colour at index 1, after depth at 0, and raises the count to 2.
  if (IsGiven(colorId)) desc.attachments[desc.attachmentCount++] = {.resource = colorId};
  m_resources.AddFramebuffer(desc);
}

void vPass_Occlusion::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.camera = _GetCamera(frame, m_cameraIndices.front());

  vCamera* first = frame.leftEyeCamera;
  vCamera* second = frame.rightEyeCamera;
  // The frame's eye cameras serve stereo when they exist and differ. Otherwise the first and last
  // entries of m_cameraIndices stand in for the two eyes.
  if (m_mode == EMode::Stereo && (!first || first == second)) {
    first = frame.camera;
    second = _GetCamera(frame, m_cameraIndices.back());
  } else if (m_mode == EMode::TwoGPUs && first != second) {
    frame.camera = first;
  }

  vOcclusionContext* occlusion = frame.occlusionContext;
  // Materials and parameters go into the occlusion context before Execute, which receives that
  // same context.
  vOcclusionSystem::PrepareMaterials(occlusion, m_techniqueSuffix);
  vOcclusionSystem::SetOcclusionParameters(occlusion, m_debugBoxes,
                                           frame.options ? frame.options->occlusionBoxScale : 1);
  vOcclusionSystem::Execute(occlusion, context, m_mode, m_depthId, m_secondDepthId, m_shaderOptions, first, second);
}
