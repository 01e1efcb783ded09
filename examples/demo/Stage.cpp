/*
 * Turns meshes into parts with uploaded geometry, places them as nodes in a scene, and sets up the
 * lights and camera. MakePart does the costly upload once, and Place can then use the part
 * repeatedly. Nodes go to the culling system and lights to the light system, while the stage keeps
 * both systems and the nodes until it is destroyed. Frame may be called again to aim anew.
 */
#include "demo/Stage.h"

#include <algorithm>
#include <numbers>
#include <stdexcept>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "scene/vMaterial.h"
#include "scene/vPrimitive.h"
#include "scene/vPrimitiveTable.h"

namespace example {
namespace {

/// The primitive lives as long as the geometry.
vPrimitive* Upload(const Mesh& mesh, vGeometry& geometry) {
  static uint64_t s_nextAssembly = 0;
  // The counter gives each upload an id of its own, so two meshes do not end up in one assembly.
  const auto [assembly, primitive, created] =
      vPrimitiveTable::GetInstance().AddPrimitive({.assemblyId = ++s_nextAssembly});
  const auto count = static_cast<uint32_t>(mesh.size());
  primitive->CreateVertices(count, vVertexDeclaration::PositionNormalUV());
  // The vertices are copied as raw memory, so Vertex must keep the layout of the declaration named
  // above.
  auto* vertices = static_cast<Vertex*>(primitive->LockVertices(0, count));
  if (!vertices) throw std::runtime_error("a mesh is too large");
  std::ranges::copy(mesh, vertices);
  primitive->UnlockVertices();
  primitive->SetTopology(vGeometryTopology::Triangles);
  primitive->SetPrimitiveCount(count);
  primitive->Prepare();
  geometry.AddPrimitiveAssemblyReferences(assembly);
  return primitive;
}

}  // namespace

Part MakePart(const char* materialName, const Mesh& mesh, const std::vector<LevelOfDetail>& levels, Filter filter) {
  // The cast gives null both for a null resource and for one of another type, so one check covers
  // both.
  auto* material = dynamic_cast<vMaterial*>(vResourceManager::GetInstance()->Get("Material", materialName));
  if (!material) throw std::runtime_error(std::string("cannot load the material ") + materialName);

  // A filter becomes one bit: Parts gives 1 and Floor gives 2. The bounds come from the full mesh
  // alone, so coarser levels should not reach beyond it.
  Part part = {vGeometry::CreateInstance(), ComputeBounds(mesh), 1u << static_cast<unsigned>(filter)};
  vGeometry& geometry = *part.geometry;
  geometry.SetFilterCount(1);
  geometry.SetFilterValue(0, part.filters);
  geometry.SetMaterialCount(0, 1);
  geometry.SetMaterial(0, 0, material);
  geometry.SetPrimitiveCount(0, 0, 1);
  // The right side of an assignment is evaluated first, so the upload has finished changing the
  // geometry before the slot is looked up.
  geometry.GetPrimitive(0, 0, 0) = Upload(mesh, geometry);

  geometry.SetLODCount(0, static_cast<uint32_t>(levels.size()));
  for (uint32_t level = 0; level < levels.size(); ++level) {
    geometry.SetLODSag(0, level, levels[level].sag);
    geometry.SetLODMaterial(0, level, material);
    geometry.SetLODPrimitiveCount(0, level, 1);
    geometry.GetLODPrimitive(0, level, 0) = Upload(levels[level].mesh, geometry);
  }
  return part;
}

Stage::Stage(vNode3DCS* cullingSystem, uint32_t width, uint32_t height)
    : width(width), height(height), m_cullingSystem(cullingSystem) {
  scene->AddCullingSystem(cullingSystem);
  scene->AddLightSystem(m_lightSystem.Get());
}

Stage::~Stage() {
  // Runs before any member is destroyed, so the nodes are released while the scene and both
  // systems still exist.
  nodes.clear();
  m_lightSystem->Clear();
}

vNode3D& Stage::Place(const Part& part, const ZUN::vMatrix44d& transform) {
  vNode3D& node = *nodes.emplace_back(vNode3D::CreateInstance());
  node.SetRenderable(part.geometry.Get());
  node.SetBoundingSphere(part.bounds);
  node.SetFilters(part.filters);
  node.SetWorldTransform(transform);
  // The node is handed over last, when its bounds, filters and transform are set.
  m_cullingSystem->AddNode3D(&node);
  return node;
}

vLight& Stage::AddSun(const ZUN::vVec3f& direction, const ZUN::vVec3f& color, float power) {
  const auto sun = ZUN::MakeSmartPtr<vLight>();
  vLight::DirectionalLight(*sun, direction.Normalized(), color, power, vLight::EShadowType::None, {}, 0);
  return AddLight(sun.Get());
}

vLight& Stage::AddLight(vLight* light) {
  (light->GetLightType() == vLight::EType::Spot ? options.lightList2 : options.lightList1).Emplace(light);
  m_lightSystem->AddLight(light);
  return *light;
}

void Stage::Frame(const ZUN::vTSphere<float>& sphere, const ZUN::vVec3d& direction, double depth) {
  constexpr double kVerticalFieldOfView = std::numbers::pi / 4;
  const double aspect = static_cast<double>(width) / height;
  // In a picture taller than wide the horizontal angle limits the view. At an aspect of 0.5 the
  // half angle shrinks from 22.5 to about 11.7 degrees; from 1 upwards it stays 22.5.
  const double narrowerHalfAngle = std::atan(std::tan(kVerticalFieldOfView / 2) * std::min(aspect, 1.0));
  // The sine applies because the edge of the view touches the sphere's side, not its middle. At
  // 22.5 degrees the distance is about 2.61 radii, which leaves the near plane, at half a radius,
  // well before the sphere.
  const double distance = sphere.radius / std::sin(narrowerHalfAngle);
  const ZUN::vVec3d target(sphere.center);

  ZUN::vMatrix44d projection;
  ComputePerspectiveMatrix(projection, kVerticalFieldOfView, aspect, sphere.radius / 2, distance + depth);
  // The y axis serves as up, so the direction must not run parallel to it.
  camera->SetViewAndProjMatrix(
      ComputeLookAtMatrix(target - direction.Normalized() * distance, target, ZUN::vVec3d::kAxisY), projection);
  camera->SetUnjitteredProjMatrix(projection);
  ZUN::vTFrustum<double> frustum;
  // The planes come from the camera's combined matrix, so both matrices must be set by now.
  ComputeFrustumPlanes(frustum, camera->GetViewProjMatrix());
  camera->SetFrustumForCulling(frustum);
  // A level of detail may be off by half a pixel on a part that fills the picture. The first factor is neutral at 4.
  camera->SetSag(4, 1.0f / static_cast<float>(height));
  subject = sphere;
}

}  // namespace example
