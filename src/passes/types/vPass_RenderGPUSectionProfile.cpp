/*
 * Draws lines whose points and count come from a GPU buffer, laid out as four draw arguments
 * followed by packed points. _Create makes the material and a vertex stream without a buffer;
 * _Prepare grows the buffer if needed and attaches it as both vertices and indirect arguments;
 * _ExecutePass draws and then asks for the count to be read back. That count, shared through
 * m_pointCount, feeds the growth check of a later _Prepare, so the buffer is enlarged after the
 * frame that outgrew it.
 */
#include "passes/types/vPass_RenderGPUSectionProfile.h"

#include <algorithm>
#include <array>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "frame/vStateContext.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassMaterial.h"
#include "passes/vPassResourceManager.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

namespace {

constexpr uint32_t kDrawArgumentsSize = 4 * sizeof(uint32_t);
constexpr uint32_t kPointSize = 3 * sizeof(float);
// Largest point count whose buffer size, capacity * 12 + 16 bytes, still fits in 32 bits.
// _GrowToPointCount checks against it before multiplying.
constexpr uint32_t kMaxCapacity = (UINT32_MAX - kDrawArgumentsSize) / kPointSize;

}  // namespace

struct vPass_RenderGPUSectionProfile::Header : vMaterialAndStatesOverrideBehaviour::Header {
  int32_t capacity = 0;
  uint32_t buffer = 0;
  std::array<float, 4> color{};
  uint32_t cameraIndex = 0;
  vPoolList shaderOptions;
};

void vPass_RenderGPUSectionProfile::Register() {
  vPassFactory::Register<vPass_RenderGPUSectionProfile>("RenderGPUSectionProfile");
}

void vPass_RenderGPUSectionProfile::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadFramebuffer(context, *header);
  _ReadColorMode(context, *header);
  _ReadStatesOverride(context, *header);
  vPassSystemUtils::ReadShaderOptions(context, header->shaderOptions);
  context.Read("NbMaxPts", header->capacity);
  context.ReadNameId("BufferName", header->buffer);
  context.Read("Color", header->color);
  context.Read("CameraIndex", header->cameraIndex);
  _ReadLineModifiers(context, *header);
}

void vPass_RenderGPUSectionProfile::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateFramebuffer(context, *header);
  _CreateColorMode(*header);
  _CreateStatesOverride(*header);
  m_cameraIndex = header->cameraIndex;
  _CreateMaterial(context, *header);
  // A negative "NbMaxPts" becomes 0; growth can still start from there.
  m_capacity = static_cast<uint32_t>(std::max(header->capacity, 0));
  m_bufferId = header->buffer;
  m_resources.AddResource(m_bufferId);
  _CreateGeometry();
}

void vPass_RenderGPUSectionProfile::_CreateMaterial(const vPassCreationContext& context, const Header& header) {
  vResourceManager* manager = vResourceManager::GetInstance();
  auto* effect = manager ? dynamic_cast<vEffect*>(manager->Get("PQOVA_1", "BaseShaded", true)) : nullptr;
  if (effect) m_material = vMaterial::CreateInstance(effect);
  // Without a material both _Prepare and _ExecutePass return early, so nothing is drawn or read
  // back.
  if (!m_material) return;
  m_material->SetTechnique("Default");
  const auto [red, green, blue, alpha] = header.color;
  (void)m_material->SetParameterFloat4("u_DiffuseColor", {red, green, blue, alpha});
  if (header.shaderOptions.count == 0) return;
  m_material->SetOptions(
      vShaderOptions::CombineOptions(m_material->GetOptions(), _BuildShaderOptions(context, header.shaderOptions)));
}

void vPass_RenderGPUSectionProfile::_CreateGeometry() {
  vVertexDeclaration* declaration = vVertexDeclaration::Position();
  if (declaration) m_points = vCustomVertexStream::CreateInstance();
  if (!m_points) return;
  m_points->Create(m_capacity, declaration);
  // Skips the 16 bytes of draw arguments, so that point i starts at 16 + 12 * i: point 2 at byte
  // 40. The buffer itself is attached in _Prepare.
  m_points->AddOffset(0, kDrawArgumentsSize);
  m_points->AddStride(0, kPointSize);
  m_geometry.SetVertexStream(m_points.Get());
  m_geometry.SetDrawCount(1);
  m_geometry.SetTopology(vGeometryTopology::Lines);
}

void vPass_RenderGPUSectionProfile::_GrowToPointCount(vPassRuntimeResource& resource,
                                                      vPassSystemRuntime* runtime) const {
  if (*m_pointCount <= m_capacity) return;
  // Doubles until the count fits: room for 1000 points and a count of 3500 give 2000, then 4000.
  // It starts from at least 1 because doubling 0 would loop forever, and uses 64 bits because a
  // 32-bit value could wrap to 0 and do the same.
  uint64_t capacity = std::max(m_capacity, 1u);
  while (capacity < *m_pointCount) capacity *= 2;
  const vPassSystemResourceDesc* declared = vPassResourceManager::GetDesc(resource.GetName());
  // On this return m_capacity stays as it was, so the next _Prepare tries again while the count is
  // still too high.
  if (capacity > kMaxCapacity || !declared) return;
  m_capacity = static_cast<uint32_t>(capacity);

  // 4000 points need 4000 * 12 + 16 = 48016 bytes. The enlarged description is registered before
  // the resource is invalidated, sized and prepared again, so those steps come after the change.
  vPassSystemResourceDesc grown = *declared;
  grown.unorderedBuffer.fixedSize = m_capacity * kPointSize + kDrawArgumentsSize;
  vPassResourceManager::ReplaceDesc(grown);
  resource.Invalidate();
  resource.ComputeSize({});
  resource.Prepare(&m_resources, runtime);
}

void vPass_RenderGPUSectionProfile::_Prepare(vExecuteContext& context) const {
  vPassSystemRuntime* runtime = context.pushContext->passSystemRuntime;
  if (!m_material || !runtime) return;
  context.passDesc->colorMode = GetColorMode();
  context.passDesc->stateGroup = m_stateGroupId;
  if (vRuntimeMaterial* record = _AppendRuntimeMaterial(context))
    m_material->Prepare({}, context.resources, runtime->GetPassSlots(), *record, vColorMode::SRGB);

  vPassRuntimeResource* resource = _FindResource(context, m_bufferId);
  if (!resource || !m_points) return;
  // Growing comes before GetBuffer, so the stream and the indirect arguments both use the buffer
  // that the resource holds afterwards.
  _GrowToPointCount(*resource, runtime);
  const handletd<vBuffer> buffer = resource->GetBuffer();
  if (!buffer) return;
  m_points->AddBufferHandle(0, buffer);
  m_geometry.SetDrawIndirectBuffer(buffer);
  m_geometry.Prepare(true);
}

void vPass_RenderGPUSectionProfile::_ExecutePass(const vExecuteContext& context) const {
  if (!m_material) return;
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.camera = _GetCamera(frame, m_cameraIndex);
  // A missing camera skips the draw, but not the framebuffer binding or the read-back below.
  if (!frame.camera)
    TellOnce("%s : no camera %u for pass %s", "vPass_RenderGPUSectionProfile::_ExecutePass", m_cameraIndex,
             GetName().GetString());

  vPushContext::BindAutoFramebuffer(context, 0);
  const vRuntimeMaterial* material = vPassMaterial::GetPrepared(context);
  if (material && frame.camera && m_geometry.GetDrawCommand()) {
    vPushContext::BindMaterial(frame, *material);
    frame.stateContext->EnableState(m_stateGroupId, vStateContext::EPriority::Pass);
    _DrawPrimitive(frame, m_geometry);
    frame.stateContext->DisableState(m_stateGroupId);
    vPushContext::UnbindMaterial(frame);
  }
  vPushContext::UnbindAutoFramebuffer(context, 0);

  const vPassRuntimeResource* resource = _FindResource(context, m_bufferId);
  if (!resource || !resource->GetBuffer()) return;
  // Covers the first 4 bytes, the vertex count at the head of the draw arguments;
  // _GrowToPointCount compares it with m_capacity.
  const Experimental::vReadBack::BufferDesc count{resource->GetBuffer(), 0, sizeof(uint32_t)};
  vGraphicsCore::ReadBack(frame.renderBatch, frame.commandCounter, count, {.destination = m_pointCount});
}
