// cubes [COUNT]: the time of a whole frame of many small parts, drawn as a host would draw them.

#include <filesystem>
#include <iterator>

#include "CubeScene.h"
#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "frame/vNullCS.h"
#include "frame/vRenderManager.h"
#include "frame/vRenderRequest.h"
#include "graphics/vDeviceManager.h"
#include "graphics/vGraphicsCore.h"
#include "host/Engine.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemDesc.h"
#include "scene/vGeometry.h"
#include "scene/vMaterial.h"
#include "scene/vNode3D.h"
#include "scene/vPrimitive.h"

namespace {

constexpr uint64_t kOpaque = 1;
constexpr const char* kFilters = R"({"Filters": ["Opaque"]})";
constexpr const char* kLayers = R"({"Main": [
  {"Action": "RenderSceneGraph", "Name": "Opaque", "Filters": ["Opaque"], "Sort": "StateSort",
   "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1}
]})";

vPrimitive MakeCube() {
  constexpr uint32_t kVertexCount = std::size(cubes::kCorners), kIndexCount = std::size(cubes::kIndices);
  vPrimitive cube;
  cube.CreateVertices(kVertexCount, vVertexDeclaration::Position());
  std::ranges::copy(cubes::kCorners, static_cast<ZUN::vVec3f*>(cube.LockVertices(0, kVertexCount)));
  cube.UnlockVertices();
  cube.CreateIndices(kIndexCount, vIndexFormat::UInt16);
  std::ranges::copy(cubes::kIndices, static_cast<uint16_t*>(cube.LockIndices(0, kIndexCount)));
  cube.UnlockIndices();
  cube.SetTopology(vGeometryTopology::Triangles);
  cube.SetPrimitiveCount(kIndexCount);
  cube.Prepare();
  return cube;
}

ZUN::vRefPtr<vGeometry> MakeGeometry(vPrimitive& cube, const ZUN::vVec4f& color) {
  const ZUN::vSmartPtr<vMaterial> material =
      vMaterial::CreateInstance(static_cast<vEffect*>(vResourceManager::GetInstance()->Get("Effect", "FlatColor")));
  material->SetParameterFloat4("Color", color);

  ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  geometry->SetFilterCount(1);
  geometry->SetFilterValue(0, kOpaque);
  geometry->SetMaterialCount(0, 1);
  geometry->SetMaterial(0, 0, material.Get());
  geometry->SetPrimitiveCount(0, 0, 1);
  geometry->GetPrimitive(0, 0, 0) = &cube;
  return geometry;
}

std::vector<vNode3D::Ptr> MakeNodes(int count, vPrimitive& cube, vNullCS& cullingSystem) {
  std::vector<ZUN::vRefPtr<vGeometry>> geometries;
  for (int i = 0; i < cubes::kMaterials; ++i) geometries.push_back(MakeGeometry(cube, cubes::Color(i)));

  std::vector<vNode3D::Ptr> nodes;
  for (int i = 0; i < count; ++i) {
    vNode3D* node = nodes.emplace_back(vNode3D::CreateInstance()).Get();
    node->SetRenderable(geometries[i % cubes::kMaterials].Get());
    node->SetFilters(kOpaque);
    cullingSystem.AddNode3D(node);
  }
  return nodes;
}

vRenderRequest MakeRequest(vNullCS& cullingSystem) {
  vRenderRequest request{.scene = vScene::CreateInstance(), .cameras = {vCamera::CreateInstance()}};
  request.scene->AddCullingSystem(&cullingSystem);
  request.cameras[0]->SetProjMatrix(ComputeOrthoMatrix(-1, 1, -1, 1, 1, 3));
  request.device = vDeviceManager::GetInstance()->GetDevice();

  vRenderBuffer::Desc target;
  vRenderBuffer::FillOffscreenBufferDesc(target, EColorFormat::RGBA8, vTextureFormat::D32_FLOAT, 1, request.device,
                                         cubes::kTargetSize, cubes::kTargetSize);
  handletd<vRenderBuffer> renderBuffer;
  vPassResourceManager::CreateRenderBuffer(target, &renderBuffer);

  vPassSystemDesc passes;
  vPassSystemDesc::ReadFiltersFromBuffer(passes, kFilters);
  vPassSystemDesc::ReadLayersConfigFromBuffer(passes, kLayers);
  request.passSystemRuntime = vPassSystemRuntime::CreateInstance(passes, renderBuffer);
  request.captureFramebuffer = request.passSystemRuntime->GetBackBuffer();
  // It goes with the runtime.
  vPassResourceManager::DeleteRenderBuffer(renderBuffer);
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path source = VRENDER_SOURCE_DIR;
  const auto engine = example::Engine::Start({source / "bench/data", source / "data"});
  if (!engine) return EXIT_FAILURE;

  const int count = cubes::Count(argc, argv);
  vPrimitive cube = MakeCube();
  const ZUN::vSmartPtr<vNullCS> cullingSystem = vNullCS::CreateInstance();
  const std::vector<vNode3D::Ptr> nodes = MakeNodes(count, cube, *cullingSystem);
  const vRenderRequest request = MakeRequest(*cullingSystem);

  const double milliseconds = cubes::MedianMilliseconds([&](int frame) {
    for (int i = 0; i < count; ++i) nodes[i]->SetWorldTransform(cubes::World(i, count, frame));
    vRenderManager::Render(request);
    vRenderManager::ExecuteRequests();
    vGraphicsCore::EnsureCommitEnd();
  });

  vCapturedImage picture;
  vCaptureDescription capture{.destination = &picture};
  vRenderManager::Render(request);
  vRenderManager::ExecuteRequests(&capture);
  cubes::Report("vrender", count, milliseconds, picture);
}
