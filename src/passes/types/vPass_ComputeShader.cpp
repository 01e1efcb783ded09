/*
 * Runs one compute dispatch per execution, with a material and a thread group count taken from the
 * pass description. Read copies the keys into a ComputeHeader; _Create turns that header into
 * members and checks the sizes once, so that _ExecutePass needs just one test of m_dispatchSize.
 * The stored size has two meanings, chosen by m_useLocalSize: a group count used as it stands, or
 * the pixels one group covers, by which the render size is divided on each execution.
 */
#include "passes/types/vPass_ComputeShader.h"

#include <cmath>

#include "frame/vStateContext.h"
#include "kernel/vLog.h"
#include "passes/vPassAuthoring.h"

namespace {

constexpr char kCreate[] = "vPass_ComputeShader::_Create";

struct ComputeHeader : vPassHeader {
  vPassMaterial::Header material;
  std::array<float, 3> groupSize{};
  std::array<float, 3> localSize{};
  uint32_t cameraIndex = 0;
};

ZUN::vVec3f ToVector(const std::array<float, 3>& size) { return {size[0], size[1], size[2]}; }

bool IsNearlyZero(const ZUN::vVec3f& size) {
  constexpr float kTolerance = ZUN::vTConstants<float>::kEpsilon;
  return std::abs(size.x) <= kTolerance && std::abs(size.y) <= kTolerance && std::abs(size.z) <= kTolerance;
}

// Both bounds are written so that NaN fails them. The upper one keeps the later conversion to
// uint32_t in range.
bool IsCount(float value, float least) { return value >= least && value <= static_cast<float>(INT32_MAX); }

// Rounds up so that a partly covered edge still gets a group: 1080 pixels by 16 give 67, remainder
// 8, hence 68. Adding the remainder test instead of localSize - 1 to pixels avoids overflow.
// localSize must not be 0, which _CreateDispatchSize ensures by requiring at least 1 in x and y.
uint32_t DivideRoundingUp(uint32_t pixels, uint32_t localSize) {
  return pixels / localSize + (pixels % localSize != 0);
}

}  // namespace

void vPass_ComputeShader::Register() { vPassFactory::Register<vPass_ComputeShader>("ComputeShader"); }

void vPass_ComputeShader::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<ComputeHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  vPassMaterial::Read(context, header->material);
  context.Read("GroupSize", header->groupSize);
  context.Read("LocalSize", header->localSize);
  context.Read("CameraIndex", header->cameraIndex);
}

void vPass_ComputeShader::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<ComputeHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  m_cameraIndex = header->cameraIndex;
  m_material.Create(context, header->material, m_resources, kCreate);
  if (m_material.Get()) _CreateDispatchSize(context, ToVector(header->groupSize), ToVector(header->localSize));
}

void vPass_ComputeShader::_CreateDispatchSize(const vPassCreationContext& context, const ZUN::vVec3f& groupSize,
                                              const ZUN::vVec3f& localSize) {
  // A group size wins whenever one of its components is not near zero; LocalSize is then ignored.
  m_useLocalSize = IsNearlyZero(groupSize);
  const ZUN::vVec3f& size = m_useLocalSize ? localSize : groupSize;
  const float least = m_useLocalSize ? 1 : 0;  // the render buffer's size is divided by a local size
  if (IsNearlyZero(size)) {
    context.Tell("Error, both local and global size are equals to 0. You have to define local or global size");
  } else if (!IsCount(size.x, least) || !IsCount(size.y, least) || !IsCount(size.z, 0)) {
    context.Tell("%s : pass %s has an invalid %s", kCreate, GetName().GetString(),
                 m_useLocalSize ? "LocalSize" : "GroupSize");
  } else {
    m_dispatchSize = ZUN::vTVec3<uint32_t>(size);
  }
}

void vPass_ComputeShader::_Prepare(vExecuteContext& context) const { m_material.Prepare(context, vColorMode::SRGB); }

void vPass_ComputeShader::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  const vRuntimeMaterial* material = vPassMaterial::GetPrepared(context);
  // m_dispatchSize stays empty after a rejected size or a missing material, and the pass then
  // dispatches nothing.
  if (!material || !m_dispatchSize) return;

  vCommandData_Dispatch groups{m_dispatchSize->x, m_dispatchSize->y, m_dispatchSize->z};
  if (m_useLocalSize) {
    // Computed on a copy, so the division follows a change of render size. Z is not divided: its
    // stored value goes out as the group count.
    groups.groupsX = DivideRoundingUp(frame.passSystemRuntime->GetWidth(), m_dispatchSize->x);
    groups.groupsY = DivideRoundingUp(frame.passSystemRuntime->GetHeight(), m_dispatchSize->y);
  }
  frame.camera = _GetCamera(frame, m_cameraIndex);
  vPushContext::BindMaterial(frame, *material);
  frame.stateContext->Dispatch(frame, groups);
  vPushContext::UnbindMaterial(frame);
}
