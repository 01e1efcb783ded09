/*
 * Builds triangle lists by turning a profile around the y axis, and derives normals and bounding
 * spheres from such lists. Triangles share no vertices, so two corners count as the same point
 * only when their positions are equal as floats. Revolve relies on this when it ends with
 * ComputeNormals.
 */
#include "demo/Mesh.h"

#include <array>
#include <map>
#include <numbers>

namespace example {

using ZUN::vVec3f;

Mesh Revolve(uint32_t steps, const std::function<Profile(float angle)>& profileAt) {
  const auto sectionAt = [&](uint32_t step) {
    // The modulo turns the last step back into step 0, so the seam closes on identical floats and
    // is smoothed like the rest.
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(step % steps) / static_cast<float>(steps);
    Mesh section;
    for (const auto& [radius, height] : profileAt(angle)) {
      const vVec3f position(radius * std::cos(angle), height, -radius * std::sin(angle));
      section.push_back({.position = position, .uv = {position.x, position.z}});
    }
    return section;
  };
  Mesh mesh;
  for (uint32_t step = 0; step < steps; ++step) {
    const Mesh a = sectionAt(step), b = sectionAt(step + 1);
    // The size of a also bounds the reads from b, so profileAt must give equally many points at
    // each angle.
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      // A point on the axis is the same in both sections, and the triangle with that collapsed
      // edge is left out.
      if (a[i].position != b[i].position) mesh.insert(mesh.end(), {a[i], b[i], b[i + 1]});
      if (a[i + 1].position != b[i + 1].position) mesh.insert(mesh.end(), {a[i], b[i + 1], a[i + 1]});
    }
  }
  ComputeNormals(mesh);
  return mesh;
}

Mesh Revolve(uint32_t steps, const Profile& profile) {
  return Revolve(steps, [&](float) { return profile; });
}

void ComputeNormals(Mesh& mesh) {
  constexpr float kCosineOfSharpEdge = 0.87f;  // 30 degrees
  std::map<std::array<float, 3>, std::vector<vVec3f>> faceNormalsAt;
  const auto facesAround = [&](const Vertex& vertex) -> std::vector<vVec3f>& {
    return faceNormalsAt[{vertex.position.x, vertex.position.y, vertex.position.z}];
  };
  for (size_t i = 0; i < mesh.size(); ++i) {
    // Vertex 5 belongs to the face that starts at 3. The size must be a multiple of 3.
    const Vertex* face = &mesh[i - i % 3];
    mesh[i].normal = (face[1].position - face[0].position).Cross(face[2].position - face[0].position).Normalized();
    facesAround(mesh[i]).push_back(mesh[i].normal);
  }
  for (Vertex& vertex : mesh) {
    vVec3f sum;
    // At a cube's corner the other faces give a dot product of 0, so each face keeps its own
    // normal.
    for (const vVec3f& normal : facesAround(vertex))
      if (normal.Dot(vertex.normal) > kCosineOfSharpEdge) sum += normal;
    vertex.normal = sum.Normalized();
  }
}

ZUN::vTSphere<float> ComputeBounds(const Mesh& mesh) {
  if (mesh.empty()) return {};
  vVec3f min = mesh[0].position, max = min;
  for (const Vertex& vertex : mesh) {
    min = Min(min, vertex.position);
    max = Max(max, vertex.position);
  }
  // The box from (0, 0, 0) to (2, 4, 4) has the half diagonal (1, 2, 2), hence the radius 3.
  const ZUN::vVec3d halfDiagonal = (ZUN::vVec3d(max) - ZUN::vVec3d(min)) / 2;
  return {min + vVec3f(halfDiagonal), static_cast<float>(halfDiagonal.Length())};
}

}  // namespace example
