#include <tiny_obj_loader.h>

#include <stdexcept>

#include "demo/Stage.h"
#include "demo/Subjects.h"

namespace example {
namespace {

/// Null for an index that is absent or out of range.
const float* FindVector(const std::vector<float>& components, int index) {
  return index >= 0 && static_cast<size_t>(index) < components.size() / 3 ? &components[3 * size_t(index)] : nullptr;
}

/// Empty when the file cannot be read or a face names a position that is missing or not finite.
Mesh ReadTriangles(const std::string& path) {
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(path)) return {};
  Mesh mesh;
  bool hasNormals = true;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    for (const tinyobj::index_t& corner : shape.mesh.indices) {
      const float* position = FindVector(reader.GetAttrib().vertices, corner.vertex_index);
      const float* normal = FindVector(reader.GetAttrib().normals, corner.normal_index);
      if (!position || !std::isfinite(position[0] + position[1] + position[2])) return {};
      mesh.push_back({.position = {position[0], position[1], position[2]}});
      if (normal) mesh.back().normal = {normal[0], normal[1], normal[2]};
      hasNormals = hasNormals && normal;
    }
  }
  if (!hasNormals) ComputeNormals(mesh);
  return mesh;
}

}  // namespace

void LoadModel(Stage& stage, const std::string& path) {
  Mesh mesh = ReadTriangles(path);
  const auto [center, radius] = ComputeBounds(mesh);
  if (!std::isnormal(radius)) throw std::runtime_error("cannot read a model from " + path);
  for (Vertex& vertex : mesh) vertex.position = (vertex.position - center) / radius;
  stage.Place(MakePart("Model", mesh));
  stage.Frame({{}, 1}, -ZUN::vVec3d::kAxisZ, 2);
}

}  // namespace example
