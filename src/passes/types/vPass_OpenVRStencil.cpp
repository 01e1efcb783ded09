/*
 * Draws the headset's hidden-area mesh for one eye with colour writes off, leaving depth and
 * stencil as what the draw can change. Read stores the chosen eye in the pass header, and _Create
 * turns that header into a mesh, a state group and a material. _Prepare fills a runtime material
 * record for the frame, and _ExecutePass draws the mesh when it finds such a record. A failure in
 * _Create leaves no material, which in turn stops the later steps.
 */
#include "passes/types/vPass_OpenVRStencil.h"

#include <algorithm>
#include <span>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "effects/vEffect.h"
#include "frame/vStateContext.h"
#include "graphics/vHeadset.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassMaterial.h"

namespace {

struct StencilHeader : vPassHeader {
  VOVR::EEye eye = VOVR::EEye::Right;
};

// Returns false with no geometry prepared when there are no points, the vertices can't be created
// or the lock fails; _Create then stops before it makes a material.
bool CreateMesh(VOVR::EEye eye, vPrimitive& mesh) {
  constexpr float kDepth = 0.1f;
  const ZUN::vVec2f* points = nullptr;
  uint32_t count = 0;
  VOVR::GetHiddenAreaMesh(eye, points, count);
  if (!points || count == 0 || Failed(mesh.CreateVertices(count, vVertexDeclaration::Position()))) return false;
  auto* vertices = static_cast<ZUN::vVec3f*>(mesh.LockVertices(0, count));
  if (!vertices) return false;
  // Points are taken as 0 to 1 across the view and stretched to clip space, -1 to 1: x = 0.25
  // becomes 2 * 0.25 - 1 = -0.5.
  std::ranges::transform(std::span(points, count), vertices,
                         [](ZUN::vVec2f point) { return ZUN::vVec3f(2 * point.x - 1, 2 * point.y - 1, kDepth); });
  mesh.UnlockVertices();
  mesh.SetTopology(vGeometryTopology::Triangles);
  mesh.SetPrimitiveCount(count);
  mesh.Prepare(true);
  return true;
}

/// Both faces, and no colour.
ZUN::vRefPtr<vStateGroup> CreateStates() {
  auto blend = vBlendState::Desc::Default();
  blend.renderTargets[0].colorWriteMask = vBlendState::WriteNone;
  blend.renderTargetCount = 1;
  auto rasterizer = vRasterizerState::Desc::Default();
  rasterizer.cullMode = vRasterizerState::CullMode::None;
  return vStateGroup::CreateInstance({vBlendStateResource::CreateInstance(blend),
                                      vRasterizerStateResource::CreateInstance(rasterizer),
                                      vDepthStencilStateResource::CreateInstance(vDepthStencilState::Desc::Default())});
}

}  // namespace

void vPass_OpenVRStencil::Register() { vPassFactory::Register<vPass_OpenVRStencil>("OpenVRStencil"); }

void vPass_OpenVRStencil::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<StencilHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadFramebuffer(context, *header);
  ZUN::vString eye;
  // A missing "Eye" keeps the header's default, the right eye; an unknown name does too, but is
  // reported.
  if (!context.Read("Eye", eye)) return;
  if (eye.View() == "Left") {
    header->eye = VOVR::EEye::Left;
  } else if (eye.View() != "Right") {
    context.Tell("%s : \"Eye\" is \"%s\", which is neither \"Left\" nor \"Right\" (their case counts); the pass masks "
                 "the right eye's lens",
                 "vPassSystem::Read", eye.GetString());
  }
}

void vPass_OpenVRStencil::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<StencilHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateFramebuffer(context, *header);

  vResourceManager* manager = vResourceManager::GetInstance();
  if (!manager || !CreateMesh(header->eye, m_mesh)) return;
  auto* effect = dynamic_cast<vEffect*>(manager->Get("Effect", "StencilTag", true));
  m_states = CreateStates();
  // Made last, once the mesh, the effect and the states exist, so a material implies the others;
  // _ExecutePass relies on this when it dereferences m_states.
  if (effect && m_states) m_material = vMaterial::CreateInstance(effect);
  if (m_material) m_material->SetTechnique("Default");
}

void vPass_OpenVRStencil::_Prepare(vExecuteContext& context) const {
  if (vRuntimeMaterial* record = m_material ? _AppendRuntimeMaterial(context) : nullptr) {
    m_material->Prepare({}, context.resources, context.pushContext->passSystemRuntime->GetPassSlots(), *record,
                        GetColorMode());
  }
}

void vPass_OpenVRStencil::_ExecutePass(const vExecuteContext& context) const {
  const vRuntimeMaterial* material = vPassMaterial::GetPrepared(context);
  if (!material) return;
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  vPushContext::BindAutoFramebuffer(context, 0);
  vPushContext::BindMaterial(frame, *material);
  // Enabled at pass priority and disabled again before the material and the framebuffer are
  // unbound, in the reverse order of binding.
  frame.stateContext->EnableState(m_states->GetRstState(), vStateContext::EPriority::Pass);
  _DrawPrimitive(frame, m_mesh);
  frame.stateContext->DisableState(m_states->GetRstState());
  vPushContext::UnbindMaterial(frame);
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
