/*
 * Draws a material over the whole target or over rectangles given in "Coordinates". Read fills the
 * header; _Create prepares the common parts, then builds either one large triangle or two
 * triangles for each rectangle, and both go through _CreateGeometry. _Prepare readies the material
 * for the frame, and _ExecutePass draws the geometry with the chosen camera, framebuffer and
 * states.
 */
#include "passes/types/vPass_Render2DQuad.h"

#include <algorithm>

#include "core/vVertexDeclaration.h"
#include "frame/vStateContext.h"
#include "kernel/vLog.h"
#include "passes/vPassAuthoring.h"

namespace {

/// Just short of the far plane: with a depth test, a quad fills only what nothing was drawn over.
constexpr float kDepth = 0.99999899f;

/// x0, y0, x1, y1, from 0 to 1 with y up.
using Rectangle = std::array<float, 4>;
constexpr Rectangle kWholeTarget = {0, 0, 1, 1};

/// Two triangles of positions and texture coordinates. v is 0 at the top.
void AppendRectangle(const Rectangle& rectangle, std::vector<float>& values) {
  // Corners are (right, top) flags that pick an edge and double as texture coordinates, so the
  // texture spans each rectangle in full. For {0, 0, 0.5, 1}, corner (1, 0) lands at x = 2 * 0.5 -
  // 1 = 0, y = -1 with u = 1, v = 1.
  constexpr std::array<float, 2> kCorners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
  const auto [x0, y0, x1, y1] = rectangle;
  for (const auto [right, top] : kCorners)
    values.insert(values.end(), {2 * (right ? x1 : x0) - 1, 2 * (top ? y1 : y0) - 1, kDepth, right, 1 - top});
}

}  // namespace

void vPass_Render2DQuad::Register() { vPassFactory::Register<vPass_Render2DQuad>("Render2DQuad"); }

void vPass_Render2DQuad::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  _ReadFramebuffer(context, *header);
  _ReadStatesOverride(context, *header);
  vPassMaterial::Read(context, header->material);
  context.Read("CameraIndex", header->cameraIndex);
  context.ReadFloats("Coordinates", header->coordinates);
}

void vPass_Render2DQuad::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateCommons(context, *header);
  _CreateStatesOverride(*header);

  // An incomplete rectangle at the end is dropped: 10 floats give 10 / 4 = 2 rectangles, and the
  // last two floats go unused.
  const auto rectangleCount = static_cast<uint32_t>(header->coordinates.count / kWholeTarget.size());
  const auto rectangles = context.GetValues<Rectangle>({header->coordinates.offset, rectangleCount});
  // No coordinates and one rectangle equal to the whole target both take the single-triangle path;
  // the comparison is exact.
  if (rectangles.empty() || rectangles == std::vector{kWholeTarget}) {
    _CreateFullscreenGeometry();
    return;
  }
  std::vector<float> values;
  for (const Rectangle& rectangle : rectangles) AppendRectangle(rectangle, values);
  _CreateGeometry(vGeometryTopology::Triangles, vVertexDeclaration::PositionUV(), values);
}

void vPass_Render2DQuad::_CreateCommons(const vPassCreationContext& context, const Header& header) {
  constexpr char kCaller[] = "vPass_Render2DQuad::_CreateCommons";
  _CreateCommon(context, header);
  _CreateColorMode(header);
  _CreateFramebuffer(context, header);
  m_cameraIndex = header.cameraIndex;
  if (header.material.name)
    m_material.Create(context, header.material, m_resources, kCaller);
  else
    context.Tell("%s : no material specified", kCaller);
}

void vPass_Render2DQuad::_CreateFullscreenGeometry() {
  // Reaches past the target so that its long edge passes through the corner (1, 1). Inside the
  // target, u and v still run from 0 to 1: u is 0 at x = -1 and 2 at x = 3, hence 1 at x = 1.
  constexpr float kTriangle[] = {
      -1, -1, kDepth, 0, 1,   //
      3,  -1, kDepth, 2, 1,   //
      -1, 3,  kDepth, 0, -1,  //
  };
  _CreateGeometry(vGeometryTopology::Triangles, vVertexDeclaration::PositionUV(), kTriangle);
}

void vPass_Render2DQuad::_CreateGeometry(vGeometryTopology::Type topology, vVertexDeclaration* declaration,
                                         std::span<const float> values) {
  if (!declaration || values.empty()) return;
  // The vertex count follows from the byte size: the triangle's 15 floats are 60 bytes, which at
  // 20 bytes a vertex makes 3. The values must already have the declaration's layout, since they
  // are copied as they stand.
  const auto count = static_cast<uint32_t>(values.size_bytes() / declaration->GetVertexSize(0));
  if (Failed(m_geometry.CreateVertices(count, declaration))) return;
  void* vertices = m_geometry.LockVertices(0, count);
  if (!vertices) return;
  std::ranges::copy(values, static_cast<float*>(vertices));
  m_geometry.UnlockVertices();
  m_geometry.SetTopology(topology);
  m_geometry.SetPrimitiveCount(count);
  m_geometry.Prepare(true);
}

void vPass_Render2DQuad::_Prepare(vExecuteContext& context) const { m_material.Prepare(context, GetColorMode()); }

void vPass_Render2DQuad::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.camera = _GetCamera(frame, m_cameraIndex);
  vPushContext::BindAutoFramebuffer(context, 0);
  // Without a prepared record the draw is skipped, but the framebuffer is still bound and unbound.
  if (const vRuntimeMaterial* material = vPassMaterial::GetPrepared(context)) {
    vPushContext::BindMaterial(frame, *material);
    frame.stateContext->EnableState(m_stateGroupId, vStateContext::EPriority::Pass);
    _DrawPrimitive(frame, m_geometry);
    frame.stateContext->DisableState(m_stateGroupId);
    vPushContext::UnbindMaterial(frame);
  }
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
