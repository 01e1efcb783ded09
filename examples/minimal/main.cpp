/*
 * Starts the engine with just enough registered to draw one triangle, renders a single frame into
 * an offscreen buffer and saves it as a PNG. main brings up the backend and the resource manager,
 * registers file types, semantics and one pass type, and then starts the renderer. DrawTriangle
 * builds the scene and the pass system, and its locals are gone when it returns, before main shuts
 * the engine down.
 */
#include <algorithm>

#include "core/vResourceManager.h"
#include "core/vResourceManagerLifeCycle.h"
#include "core/vVertexDeclaration.h"
#include "effects/vEffectLoaders.h"
#include "effects/vSemanticManager.h"
#include "frame/vNullCS.h"
#include "frame/vRenderManager.h"
#include "frame/vRenderRequest.h"
#include "frame/vRendererLifeCycle.h"
#include "graphics/vBackendManager.h"
#include "graphics/vCaptureDescription.h"
#include "graphics/vDeviceManager.h"
#include "host/ZEKPixelImage.h"
#include "passes/types/vPass_RenderSceneGraph.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"
#include "scene/vGeometry.h"
#include "scene/vMaterial.h"
#include "scene/vMaterialLoader.h"
#include "scene/vNode3D.h"
#include "scene/vPrimitive.h"

// Tells the engine where the host's files of a type lie; it finds its own in the data it was installed with.
static void AddType(const char* type, vResourceLoader* loader, const char* extension) {
  // All types share one search path, so only name and extension tell files apart: "Effect" and
  // "PQOVA_1" both look for .xml there.
  vResourceManager& manager = *vResourceManager::GetInstance();
  manager.RegisterLoader(type, loader);
  manager.RegisterExtension(type, extension);
  manager.RegisterPath(type, HOST_DATA);
}

// True only once the picture has been written to `path`.
static bool DrawTriangle(const char* path) {
  // What to draw: a triangle with the material Orange.json, on a node, in a scene.
  const ZUN::vVec3f corners[] = {{-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0, 0.8f, 0}};
  vPrimitive triangle;
  triangle.CreateVertices(3, vVertexDeclaration::Position());
  // The declaration holds nothing but a position, so a vertex is one vVec3f and the corners can be
  // copied in as they are.
  std::ranges::copy(corners, static_cast<ZUN::vVec3f*>(triangle.LockVertices(0, 3)));
  triangle.UnlockVertices();
  triangle.SetTopology(vGeometryTopology::Triangles);
  triangle.SetPrimitiveCount(3);
  triangle.Prepare();

  const ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  // Counts are set before the entries that they make room for. The filter value 1 is also what the
  // node is given below, so that the two match.
  geometry->SetFilterCount(1);
  geometry->SetFilterValue(0, 1);
  geometry->SetMaterialCount(0, 1);
  geometry->SetMaterial(0, 0, dynamic_cast<vMaterial*>(vResourceManager::GetInstance()->Get("Material", "Orange")));
  geometry->SetPrimitiveCount(0, 0, 1);
  // The slot takes the address of a local, which is declared before the geometry and the request
  // and therefore outlives both variables.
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
  // Declares the filter "Opaque", which the pass in the layer below refers to by name.
  vPassSystemDesc::ReadFiltersFromBuffer(passes, R"({"Filters": ["Opaque"]})");
  vPassSystemDesc::ReadLayersConfigFromBuffer(passes, R"({"Main": [{"Action": "RenderSceneGraph",
      "Filters": ["Opaque"], "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1}]})");
  vRenderBuffer::Desc target;
  // The extent must agree with the 256 by 256 image that is written at the end.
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
  // `picture` is read right after this call, so the capture has to be complete when it returns.
  vRenderManager::ExecuteRequests(nullptr, &capture);
  vPassResourceManager::DeleteRenderBuffer(renderBuffer);
  return Succeeded(ZEKPixelImage(256, 256, ZEKPixelImageFormat::RGBA, picture.pixels).WriteToFile("PNG", path));
}

// Usage: minimal OUT.png
int main(int argc, char** argv) {
  vResourceManagerLifeCycle resources;
  vRendererLifeCycle renderer;
  // The order of the tests counts: a wrong number of arguments ends the program before anything
  // starts, and the resource manager must exist before AddType uses it.
  if (argc != 2 || !vBackendManager::Initialize() || !resources.Initialize()) return 1;
  AddType("Effect", new vEffectXMLLoader, ".xml");
  AddType("ResourceDeclarations", new vResourceDeclarationsLoader, ".xml");
  AddType("PQOVA_1", new vPQOVA1Loader, ".xml");
  AddType("ConstantBuffer", new vConstantBufferXMLLoader, ".xml");
  AddType("Material", new vMaterialLoader, ".json");
  AddType("Config", nullptr, ".js");
  AddType("Schema", nullptr, ".xsd");
  AddType("Shader", nullptr, ".glsl");
  vSemanticManager::RegisterSystemSemantics();
  vPass_RenderSceneGraph::Register();

  // A renderer that fails to start skips the drawing, but the shutdown below still runs, in the
  // reverse order of the start.
  const bool isDrawn = renderer.Initialize() && DrawTriangle(argv[1]);
  renderer.Terminate();
  resources.Terminate();
  vBackendManager::Terminate();
  return isDrawn ? 0 : 1;
}
