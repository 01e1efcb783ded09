#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/vTSphere.h"

namespace example {

/// The layout of vVertexDeclaration::PositionNormalUV.
struct Vertex {
  ZUN::vVec3f position;
  ZUN::vVec3f normal;
  ZUN::vVec2f uv;
};

/// Triangles of three vertices each, counter-clockwise seen from outside.
using Mesh = std::vector<Vertex>;

/// A cross-section: distances from the y axis with their heights, running up along the outside.
using Profile = std::vector<ZUN::vVec2f>;

/// Sweeps a profile, which may change with the angle, once around the y axis. Texture coordinates are x and z.
Mesh Revolve(uint32_t steps, const std::function<Profile(float angle)>& profileAt);
Mesh Revolve(uint32_t steps, const Profile& profile);

/// Gives the vertices normals that are smooth except across sharp edges.
void ComputeNormals(Mesh& mesh);

/// The sphere around the bounding box.
ZUN::vTSphere<float> ComputeBounds(const Mesh& mesh);

}  // namespace example
