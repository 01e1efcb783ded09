/*
 * Builds a scene of flat-coloured nodes and draws it through the engine's own render manager. The
 * engine must be started first, since the helpers reach its resource and device managers through
 * their global instances. One primitive passes into geometries, and those into nodes; the caller
 * places the nodes and gives them to the culling system that the request's scene reads. The
 * request is then drawn once per frame, and once more to fetch the picture.
 */
#pragma once

// What the benchmarks of the whole engine share: parts in the colours of CubeScene.h, and a request that draws them.

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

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

namespace flat {

/// The one filter, "Opaque".
inline constexpr uint64_t kOpaque = 1;

inline std::unique_ptr<example::Engine> StartEngine(const std::filesystem::path& source) {
  return example::Engine::Start({source / "bench/data", source / "data"});
}

// Copies both spans into the primitive's own buffers, so they need not outlive the call. Indices
// are 16 bits wide, so they reach no vertex beyond number 65,535.
inline vPrimitive MakePrimitive(std::span<const ZUN::vVec3f> positions, std::span<const uint16_t> indices) {
  const auto vertexCount = static_cast<uint32_t>(positions.size()), indexCount = static_cast<uint32_t>(indices.size());
  vPrimitive primitive;
  primitive.CreateVertices(vertexCount, vVertexDeclaration::Position());
  std::ranges::copy(positions, static_cast<ZUN::vVec3f*>(primitive.LockVertices(0, vertexCount)));
  primitive.UnlockVertices();
  primitive.CreateIndices(indexCount, vIndexFormat::UInt16);
  std::ranges::copy(indices, static_cast<uint16_t*>(primitive.LockIndices(0, indexCount)));
  primitive.UnlockIndices();
  primitive.SetTopology(vGeometryTopology::Triangles);
  primitive.SetPrimitiveCount(indexCount);
  primitive.Prepare();
  return primitive;
}

inline ZUN::vSmartPtr<vMaterial> MakeMaterial(const ZUN::vVec4f& color) {
  ZUN::vSmartPtr<vMaterial> material =
      vMaterial::CreateInstance(static_cast<vEffect*>(vResourceManager::GetInstance()->Get("Effect", "FlatColor")));
  material->SetParameterFloat4("Color", color);
  return material;
}

// Each count is set before the entry it makes room for is filled: one filter, one material in it,
// one primitive under that. The geometry is given the primitive's address, so the caller must keep
// the primitive in place while the geometry is in use.
inline ZUN::vRefPtr<vGeometry> MakeGeometry(vPrimitive& primitive, vMaterial& material) {
  ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  geometry->SetFilterCount(1);
  geometry->SetFilterValue(0, kOpaque);
  geometry->SetMaterialCount(0, 1);
  geometry->SetMaterial(0, 0, &material);
  geometry->SetPrimitiveCount(0, 0, 1);
  geometry->GetPrimitive(0, 0, 0) = &primitive;
  return geometry;
}

inline ZUN::vRefPtr<vGeometry> MakeGeometry(vPrimitive& primitive, const ZUN::vVec4f& color) {
  return MakeGeometry(primitive, *MakeMaterial(color).Get());
}

// Nodes take the 64 geometries in turn, so nodes 0, 64 and 128 share one geometry and its colour.
// They get no transform here and join no culling system.
inline std::vector<vNode3D::Ptr> MakeNodes(int count, vPrimitive& primitive) {
  std::vector<ZUN::vRefPtr<vGeometry>> geometries;
  for (int i = 0; i < cubes::kMaterials; ++i) geometries.push_back(MakeGeometry(primitive, cubes::Color(i)));

  std::vector<vNode3D::Ptr> nodes;
  for (int i = 0; i < count; ++i) {
    // Points at the node itself and not at the vector's element, so it stays good when the vector
    // grows.
    vNode3D* node = nodes.emplace_back(vNode3D::CreateInstance()).Get();
    node->SetRenderable(geometries[i % cubes::kMaterials].Get());
    node->SetFilters(kOpaque);
  }
  return nodes;
}

inline vRenderRequest MakeRequest(vCullingSystem& cullingSystem, const char* layers, const char* resources = nullptr) {
  vRenderRequest request{.scene = vScene::CreateInstance(), .cameras = {vCamera::CreateInstance()}};
  request.scene->AddCullingSystem(&cullingSystem);
  // Depths 1 to 3 leave room around the cubes of CubeScene.h, which are centred at z = -2: even a
  // single one, with a half-size of 0.6, spans only depths 1.4 to 2.6.
  request.cameras[0]->SetProjMatrix(ComputeOrthoMatrix(-1, 1, -1, 1, 1, 3));
  request.device = vDeviceManager::GetInstance()->GetDevice();

  vRenderBuffer::Desc target;
  vRenderBuffer::FillOffscreenBufferDesc(target, EColorFormat::RGBA8, vTextureFormat::D32_FLOAT, 1, request.device,
                                         cubes::kTargetSize, cubes::kTargetSize);
  handletd<vRenderBuffer> renderBuffer;
  vPassResourceManager::CreateRenderBuffer(target, &renderBuffer);

  vPassSystemDesc passes;
  vPassSystemDesc::ReadFiltersFromBuffer(passes, R"({"Filters": ["Opaque"]})");
  if (resources) vPassSystemDesc::ReadResourceSetFromBuffer(passes, resources);
  vPassSystemDesc::ReadLayersConfigFromBuffer(passes, layers);
  request.passSystemRuntime = vPassSystemRuntime::CreateInstance(passes, renderBuffer);
  // Captures read the same buffer that the passes draw to.
  request.captureFramebuffer = request.passSystemRuntime->GetBackBuffer();
  // It goes with the runtime.
  vPassResourceManager::DeleteRenderBuffer(renderBuffer);
  return request;
}

/// Returns when the device has finished.
inline void DrawFrame(const vRenderRequest& request) {
  vRenderManager::Render(request);
  vRenderManager::ExecuteRequests();
  // Without this wait, a time taken around the call could miss work that the device still has to
  // do.
  vGraphicsCore::EnsureCommitEnd();
}

/// That of the last frame.
inline vCapturedImage ReadPicture(const vRenderRequest& request) {
  vCapturedImage picture;
  vCaptureDescription capture{.destination = &picture};
  // Draws the request again with the transforms that the nodes still have, so this belongs outside
  // the timed frames.
  vRenderManager::Render(request);
  vRenderManager::ExecuteRequests(&capture);
  return picture;
}

}  // namespace flat
