/*
 * Renders one shared triangle into an offscreen buffer and reports failure as null or false.
 * Create builds the vertex data first, then the request with its camera, scene and target. AddNode
 * hangs nodes on that triangle, SetPasses supplies the runtime, and Draw submits the request.
 * Nodes and request hold addresses of members, so the object must stay in place.
 */
#include "support/TriangleScene.h"

#include <cstring>

#include "core/vVertexDeclaration.h"
#include "frame/vRenderManager.h"
#include "graphics/vDeviceManager.h"
#include "passes/vPassResourceManager.h"
#include "scene/vGeometry.h"

namespace test {

std::unique_ptr<TriangleScene> TriangleScene::Create() {
  std::unique_ptr<TriangleScene> scene(new TriangleScene);
  // A failed first step skips the second, and the half-built scene is destroyed here, so the
  // destructor may find no buffer.
  return scene->_CreateTriangle() && scene->_CreateRequest() ? std::move(scene) : nullptr;
}

TriangleScene::~TriangleScene() {
  if (m_renderBuffer) vPassResourceManager::DeleteRenderBuffer(m_renderBuffer);
}

vNode3D::Ptr TriangleScene::AddNode(vMaterial* material) {
  const ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  vNode3D::Ptr node = vNode3D::CreateInstance();
  if (!geometry || !node) return {};

  geometry->SetFilterCount(1);
  // Each count is read back, because the indexed calls after it rely on the slot being there.
  if (geometry->GetFilterCount() != 1) return {};
  geometry->SetFilterValue(0, 1);
  geometry->SetMaterialCount(0, 1);
  if (geometry->GetMaterialCount(0) != 1) return {};
  geometry->SetMaterial(0, 0, material);
  geometry->SetPrimitiveCount(0, 0, 1);
  if (geometry->GetPrimitiveCount(0, 0) != 1) return {};
  geometry->GetPrimitive(0, 0, 0) = &m_triangle;

  node->SetRenderable(geometry.Get());
  node->SetFilters(1);
  // The farthest vertices lie √10, about 3.2, from the origin, so 4 encloses the triangle.
  node->SetBoundingSphere({.radius = 4});
  m_nodes->AddNode3D(node.Get());
  return node->GetCullingSystem() == m_nodes.Get() ? node : vNode3D::Ptr();
}

bool TriangleScene::SetPasses(const vPassSystemDesc& desc) {
  // The old runtime goes first, so that its resource names are free for other descriptions.
  DropPasses();
  m_request.passSystemRuntime = vPassSystemRuntime::CreateInstance(desc, m_renderBuffer);
  return m_request.passSystemRuntime.Get() != nullptr;
}

void TriangleScene::Resize(uint32_t width, uint32_t height) {
  vPassResourceManager::ResizeRenderBuffer(m_renderBuffer, width, height);
}

bool TriangleScene::Draw(vCapturedImage* picture) {
  // m_request points at m_options, so it sees the new id. A refused request uses one up too.
  ++m_options.frameId;
  if (vRenderManager::Render(m_request) == vRenderManager::kInvalidRequest) return false;
  vSyncedCaptureDescription capture;
  capture.destination = picture;
  vRenderManager::ExecuteRequests(nullptr, picture ? &capture : nullptr);
  return true;
}

bool TriangleScene::_CreateTriangle() {
  // The slanted edge passes through (1, 1), so the square from -1 to 1 is covered. Across it u =
  // (x + 1) / 2 and v = (1 - y) / 2 run from 0 to 1.
  constexpr float kVertices[3][5] = {{-1, -1, 0, 0, 1}, {3, -1, 0, 2, 1}, {-1, 3, 0, 0, -1}};  // x, y, z, u, v
  if (Failed(m_triangle.CreateVertices(3, vVertexDeclaration::PositionUV()))) return false;
  void* vertices = m_triangle.LockVertices(0, 3);
  if (!vertices) return false;
  std::memcpy(vertices, kVertices, sizeof kVertices);
  m_triangle.UnlockVertices();
  m_triangle.SetTopology(vGeometryTopology::Triangles);
  m_triangle.SetPrimitiveCount(3);
  m_triangle.Prepare();
  return true;
}

bool TriangleScene::_CreateRequest() {
  m_nodes = vNullCS::CreateInstance();
  m_request.scene = vScene::CreateInstance();
  // Held before it is appended, which may fail.
  const ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
  // The null tests come before the calls through those pointers, and passing them all means
  // cameras[0] exists below.
  if (!m_nodes || !m_request.scene || !camera || !m_request.cameras.Append(camera) ||
      !m_request.scene->AddCullingSystem(m_nodes.Get()))
    return false;
  // The view moves the triangle from z = 0 to -2, midway between the near and far distances 1 and
  // 3.
  m_request.cameras[0]->SetViewAndProjMatrix(ZUN::vMatrix44d::Translation({0, 0, -2}),
                                             ComputeOrthoMatrix(-1, 1, -1, 1, 1, 3));
  m_request.device = vDeviceManager::GetInstance()->GetDevice();
  m_request.options = &m_options;

  vRenderBuffer::Desc target;
  vRenderBuffer::FillOffscreenBufferDesc(target, EColorFormat::RGBA8, vTextureFormat::D24_UNORM_S8_UINT, 1,
                                         m_request.device, kSize, kSize);
  vPassResourceManager::CreateRenderBuffer(target, &m_renderBuffer);
  return static_cast<bool>(m_renderBuffer);
}

}  // namespace test
