#include <algorithm>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "frame/vNullCS.h"
#include "frame/vRenderManager.h"
#include "frame/vRenderRequest.h"
#include "graphics/vCaptureDescription.h"
#include "graphics/vDeviceManager.h"
#include "host/Engine.h"
#include "host/ZEKPixelImage.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"
#include "scene/vGeometry.h"
#include "scene/vMaterial.h"
#include "scene/vNode3D.h"
#include "scene/vPrimitive.h"

// Usage: minimal OUT.png, from the root of the checkout.
int main(int argc, char** argv) {
  const auto engine = example::Engine::Start({"examples/minimal", "data"});
  if (argc != 2 || !engine) return 1;

  // What to draw: a triangle with the material Orange.json, on a node, in a scene.
  const ZUN::vVec3f corners[] = {{-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0, 0.8f, 0}};
  vPrimitive triangle;
  triangle.CreateVertices(3, vVertexDeclaration::Position());
  std::ranges::copy(corners, static_cast<ZUN::vVec3f*>(triangle.LockVertices(0, 3)));
  triangle.UnlockVertices();
  triangle.SetTopology(vGeometryTopology::Triangles);
  triangle.SetPrimitiveCount(3);
  triangle.Prepare();

  const ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  geometry->SetFilterCount(1);
  geometry->SetFilterValue(0, 1);
  geometry->SetMaterialCount(0, 1);
  geometry->SetMaterial(0, 0, dynamic_cast<vMaterial*>(vResourceManager::GetInstance()->Get("Material", "Orange")));
  geometry->SetPrimitiveCount(0, 0, 1);
  geometry->GetPrimitive(0, 0, 0) = &triangle;

  const ZUN::vSmartPtr<vNullCS> nodes = vNullCS::CreateInstance();
  const vNode3D::Ptr node = vNode3D::CreateInstance();
  node->SetRenderable(geometry.Get());
  node->SetFilters(1);
  nodes->AddNode3D(node.Get());

  vRenderRequest request;
  request.scene = vScene::CreateInstance();
  request.scene->AddCullingSystem(nodes.Get());
  request.cameras = {vCamera::CreateInstance()};
  request.device = vDeviceManager::GetInstance()->GetDevice();

  // How to draw it: one pass, into an offscreen buffer.
  vPassSystemDesc passes;
  vPassSystemDesc::ReadFiltersFromBuffer(passes, R"({"Filters": ["Opaque"]})");
  vPassSystemDesc::ReadLayersConfigFromBuffer(passes, R"({"Main": [{"Action": "RenderSceneGraph",
      "Filters": ["Opaque"], "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1}]})");
  vRenderBuffer::Desc target;
  vRenderBuffer::FillOffscreenBufferDesc(target, EColorFormat::RGBA8, vTextureFormat::D32_FLOAT, 1, request.device, 256,
                                         256);
  handletd<vRenderBuffer> renderBuffer;
  vPassResourceManager::CreateRenderBuffer(target, &renderBuffer);
  request.passSystemRuntime = vPassSystemRuntime::CreateInstance(passes, renderBuffer);

  // One frame, and its picture.
  vCapturedImage picture;
  vSyncedCaptureDescription capture;
  capture.destination = &picture;
  vRenderManager::Render(request);
  vRenderManager::ExecuteRequests(nullptr, &capture);
  vPassResourceManager::DeleteRenderBuffer(renderBuffer);
  return Failed(ZEKPixelImage(256, 256, ZEKPixelImageFormat::RGBA, picture.pixels).WriteToFile("PNG", argv[1]));
}
