#include <tiny_obj_loader.h>

#include <filesystem>
#include <stdexcept>

#include "demo/Stage.h"
#include "demo/Subjects.h"

namespace example {
namespace {

/// Null for an index that is absent or out of range.
const float* FindVector(const std::vector<float>& components, int index) {
  return index >= 0 && static_cast<size_t>(index) < components.size() / 3 ? &components[3 * size_t(index)] : nullptr;
}

bool IsFinite(const float* vector) { return std::isfinite(vector[0] + vector[1] + vector[2]); }

[[noreturn]] void Refuse(const std::string& path, const char* fault) {
  throw std::runtime_error("cannot read a model from " + path + ": " + fault);
}

/// Throws, naming the file, when it cannot be read, or a face names a position or normal that is missing or not
/// finite, or there is no face.
Mesh ReadTriangles(const std::string& path) {
  tinyobj::ObjReader reader;
  if (std::error_code error; !std::filesystem::is_regular_file(path, error)) {
    const std::string from = std::filesystem::path(path).is_relative()
                                 ? " (a relative path is taken from the folder the demo runs in, " +
                                       std::filesystem::current_path(error).string() + ")"
                                 : "";
    Refuse(path, ("there is no such file" + from).c_str());
  }
  if (!reader.ParseFromFile(path)) Refuse(path, "it is no OBJ file that can be read");
  Mesh mesh;
  bool hasNormals = true;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    for (const tinyobj::index_t& corner : shape.mesh.indices) {
      const float* position = FindVector(reader.GetAttrib().vertices, corner.vertex_index);
      const float* normal = FindVector(reader.GetAttrib().normals, corner.normal_index);
      if (!position || !IsFinite(position)) Refuse(path, "a face names a position that is missing or not finite");
      if (normal && !IsFinite(normal)) Refuse(path, "a face names a normal that is not finite");
      mesh.push_back({.position = {position[0], position[1], position[2]}});
      if (normal) mesh.back().normal = {normal[0], normal[1], normal[2]};
      hasNormals = hasNormals && normal;
    }
  }
  if (mesh.empty()) Refuse(path, "it has no faces");
  if (!hasNormals) ComputeNormals(mesh);
  return mesh;
}

}  // namespace

void LoadModel(Stage& stage, const std::string& path) {
  Mesh mesh = ReadTriangles(path);
  const auto [center, radius] = ComputeBounds(mesh);
  if (!std::isnormal(radius)) Refuse(path, "it has no size: all its faces lie in one point");
  for (Vertex& vertex : mesh) vertex.position = (vertex.position - center) / radius;
  stage.Place(MakePart("Model", mesh));
  stage.Frame({{}, 1}, -ZUN::vVec3d::kAxisZ, 2);
}

}  // namespace example
