/*
 * Draws debug frusta as coloured boxes, using a private copy of the "DebugShadows_Quad" material.
 * _PushCullingPasses rebuilds m_boxes from the request options, _Prepare readies the material, and
 * _ExecutePass draws the first m_boxCount boxes. The boxes must therefore be built before the pass
 * executes. A culling pass is added just when there is a box, and its absence makes _ExecutePass
 * return without drawing.
 */
#include "passes/types/vPass_DebugShadows.h"

#include <algorithm>
#include <span>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "frame/vRequestOptions.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassMaterial.h"
#include "scene/vMaterial.h"

using ZUN::vVec3f;

namespace {

constexpr vVec3f kPalette[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},     {1, 1, 0},
                               {1, 0, 1}, {0, 1, 1}, {1, 0.39f, 0}, {0.34f, 0.16f, 0}};
// Used for a colour index past the palette: with eight entries, index 7 is brown and index 8 falls
// back to this yellow.
constexpr vVec3f kNoIndexColor = {1, 1, 0};
constexpr vVec3f kMainCameraColor = {0.9f, 0.9f, 0.9f};

/// Indices into vCamera::Corners.
constexpr std::array<int, 4> kFaces[] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4, 7, 3}, {3, 2, 6, 7}, {2, 1, 5, 6}, {0, 1, 5, 4}};
// Splits a face's four corners into triangles 0-1-2 and 0-2-3. The values index a row of kFaces,
// not the frustum corners directly.
constexpr int kTwoTriangles[] = {0, 1, 2, 0, 2, 3};
// Six faces of six vertices give 36. Vertices are not shared between faces, since the shade of a
// corner differs from face to face.
constexpr uint32_t kBoxVertexCount = std::size(kFaces) * std::size(kTwoTriangles);

// Written straight into the locked vertex buffer, so its layout must match
// vVertexDeclaration::PositionColor.
struct BoxVertex {
  vVec3f position;
  vVec3f color;
};

}  // namespace

void vPass_DebugShadows::Register() { vPassFactory::Register<vPass_DebugShadows>("DebugShadows"); }

void vPass_DebugShadows::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  _ReadFramebuffer(context, *header);
}

void vPass_DebugShadows::_Create(const vPassCreationContext& context) {
  if (!context.header) return;
  _CreateCommon(context, *context.header);
  _CreateColorMode(*context.header);
  _CreateFramebuffer(context, *context.header);

  vResourceManager* manager = vResourceManager::GetInstance();
  const ZUN::vSmartPtr<vMaterial> base =
      manager ? dynamic_cast<vMaterial*>(manager->Get("Material", "DebugShadows_Quad")) : nullptr;
  if (base) m_material = vMaterial::CreateInstance(nullptr);
  if (!m_material) return;
  // The option below is enabled on a clone, which leaves the material held by the resource manager
  // as it was.
  m_material->CloneFrom(base.Get());
  m_material->EnableOption("VertexColor");
}

// Fills the slot at m_boxCount and raises the count last. A failure on the way leaves the count
// alone, so the half-built box is not drawn and the next call reuses its slot. The caller has to
// keep the count within m_boxes.
void vPass_DebugShadows::_AddBox(const ZUN::vMatrix44d& view, const ZUN::vMatrix44d& projection,
                                 const vVec3f& color) const {
  const ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
  vPrimitive& box = m_boxes[m_boxCount];
  if (!camera || Failed(box.CreateVertices(kBoxVertexCount, vVertexDeclaration::PositionColor()))) return;
  auto* vertex = static_cast<BoxVertex*>(box.LockVertices(0, kBoxVertexCount));
  if (!vertex) return;

  vCamera::Corners corners;
  camera->SetViewAndProjMatrix(view, projection);
  camera->ComputeFrustumPointsInWorldSpace(corners);
  // One darker corner on each face tells the faces apart.
  for (const std::array<int, 4>& face : kFaces)
    for (int corner : kTwoTriangles) *vertex++ = {vVec3f(corners[face[corner]].XYZ()), corner == 0 ? color * 0.5f : color};
  box.UnlockVertices();
  box.SetTopology(vGeometryTopology::Triangles);
  box.SetPrimitiveCount(kBoxVertexCount);
  box.Prepare(true);
  ++m_boxCount;
}

void vPass_DebugShadows::_PushCullingPasses(vPushContext& context) const {
  // Reset before the early returns, so that boxes of an earlier frame are not drawn again when the
  // options, camera or material are lacking.
  m_boxCount = 0;
  const vRequestOptions* options = context.options;
  vCamera* viewer = _GetCamera(context, 0);
  if (!options || !viewer || !m_material) return;

  if (options->debugFrustaEnabled && options->debugFrusta) {
    for (const vDebugFrustum& item : std::span(options->debugFrusta, std::min(options->debugFrustumCount, kMaxFrusta)))
      _AddBox(item.view, item.projection, item.colorIndex < std::size(kPalette) ? kPalette[item.colorIndex] : kNoIndexColor);
  }
  // This box comes on top of the clamped list, so m_boxes needs room for kMaxFrusta + 1.
  if (options->debugShowMainCamera) _AddBox(options->debugMainView, options->debugMainProjection, kMainCameraColor);
  // The view only carries the camera: it has no filters, so no node reaches it.
  if (m_boxCount > 0) _AddCullingPass(context, *viewer);
}

void vPass_DebugShadows::_Prepare(vExecuteContext& context) const {
  if (!m_material) return;
  if (vRuntimeMaterial* record = _AppendRuntimeMaterial(context))
    m_material->Prepare({}, context.resources, context.pushContext->passSystemRuntime->GetPassSlots(), *record, GetColorMode());
}

void vPass_DebugShadows::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame, vPassExecutionScope::Marker::Without);
  const vRuntimeMaterial* material = vPassMaterial::GetPrepared(context);
  if (!frame.cullingPass || !material) return;
  frame.camera = frame.cullingPass->camera.Get();
  // The framebuffer and material are bound once around the loop and released in reverse order.
  vPushContext::BindAutoFramebuffer(context, 0);
  vPushContext::BindMaterial(frame, *material);
  for (const vPrimitive& box : std::span(m_boxes).first(m_boxCount)) _DrawPrimitive(frame, box);
  vPushContext::UnbindMaterial(frame);
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
