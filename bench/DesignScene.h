#pragma once

// The scene of the design benchmark: parts of every size, as in a design model. Every node has a closed mesh of its
// own, a rounded box whose faces are grids of s x s quads, so 6 (s + 1)^2 vertices: a third of the nodes have s = 1
// (24 vertices), the rest a long tail up to s = 17 (1,944), for a median of 54 and a mean of about 130. A third of
// the nodes have positions only and are drawn flat, the others positions and normals and are lit per vertex; every
// tenth node has 32-bit indices, the others 16-bit. Each look has 64 colours. Every transform changes every frame.
//
// The nodes stand in a square grid, all in view, and the camera is orthographic over -1 to 1, looking down -z from the
// origin at depths 1 to 3, as in the cube scene. This header depends on nothing but the standard library, so that the
// bare Vulkan loop (design-floor) and the engine's program (design) describe one scene.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "FrameClock.h"

namespace design {

inline constexpr uint32_t kTargetSize = 512;
inline constexpr int kColors = 64;
inline constexpr int kDefaultNodes = 10000;

/// Of the pixels: whatever is not black is covered.
inline constexpr double kMinCovered = 0.30, kMaxCovered = 0.50;

/// The per-vertex light of the lit nodes, in view space, and the light that every side gets.
inline constexpr std::array<float, 3> kLightDirection = {0.40824829f, 0.40824829f, 0.81649658f};
inline constexpr float kAmbient = 0.25f;

inline constexpr int kMinSubdivisions = 1, kMaxSubdivisions = 17;
/// The share of the nodes with the fewest subdivisions; the others fall off as s^-kTailExponent.
inline constexpr double kSmallestShare = 1.0 / 3;
inline constexpr double kTailExponent = 2.25;
/// The radius of the rounded edges, in units of the box's half-size.
inline constexpr float kRounding = 0.3f;

enum class Look { Flat, Lit };
enum class IndexWidth { Bits16, Bits32 };

inline Look LookOf(int node) { return node % 3 == 0 ? Look::Flat : Look::Lit; }
inline IndexWidth IndexWidthOf(int node) { return node % 10 == 0 ? IndexWidth::Bits32 : IndexWidth::Bits16; }
inline int ColorOf(int node) { return node / 3 % kColors; }

inline std::array<float, 4> Color(int color) {
  return {(1 + color % 4) / 4.f, (1 + color / 4 % 4) / 4.f, (1 + color / 16) / 4.f, 1};
}

/// The program's argument: the node count.
inline int NodeCount(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] >= '0' && argv[i][0] <= '9') return std::max(1, std::atoi(argv[i]));
  return kDefaultNodes;
}

/// A 32-bit integer hash (the murmur3 finaliser) mapped to [0, 1).
inline double Unit(uint32_t key) {
  key ^= key >> 16;
  key *= 0x85ebca6bu;
  key ^= key >> 13;
  key *= 0xc2b2ae35u;
  key ^= key >> 16;
  return static_cast<double>(key) / 4294967296.0;
}

/// The subdivisions of node `node`'s box, drawn from the scene's long tail by a hash of the node.
inline int SubdivisionsOf(int node) {
  static const std::vector<double> cumulative = [] {
    std::vector<double> weights;
    for (int s = kMinSubdivisions + 1; s <= kMaxSubdivisions; ++s) weights.push_back(std::pow(s, -kTailExponent));
    double total = 0;
    for (const double weight : weights) total += weight;
    std::vector<double> shares = {kSmallestShare};
    for (const double weight : weights) shares.push_back(shares.back() + (1 - kSmallestShare) * weight / total);
    return shares;
  }();
  const double u = Unit(static_cast<uint32_t>(node));
  const auto place = std::ranges::upper_bound(cumulative, u) - cumulative.begin();
  return kMinSubdivisions + static_cast<int>(std::min<std::ptrdiff_t>(place, kMaxSubdivisions - kMinSubdivisions));
}

/// Positions, and for lit meshes normals, interleaved as the look's vertex layout has them.
struct Mesh {
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  uint32_t vertexCount = 0;
};

inline constexpr uint32_t FloatsPerVertex(Look look) { return look == Look::Flat ? 3 : 6; }

/// A box of half-size 1 with rounded edges, each face a grid of s x s quads whose vertices are its own. Faces that
/// meet share their border positions, so the surface is closed. Triangles wind clockwise seen from outside, in the
/// upside-down view of both programs.
inline Mesh MakeMesh(int subdivisions, Look look) {
  const int side = subdivisions + 1;
  Mesh mesh;
  mesh.vertexCount = static_cast<uint32_t>(6 * side * side);
  mesh.vertices.reserve(mesh.vertexCount * FloatsPerVertex(look));
  mesh.indices.reserve(static_cast<size_t>(36) * subdivisions * subdivisions);
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2;
    const float sign = face % 2 == 0 ? -1.f : 1.f;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const uint32_t first = static_cast<uint32_t>(face * side * side);
    for (int row = 0; row < side; ++row) {
      for (int column = 0; column < side; ++column) {
        std::array<float, 3> cube{};
        cube[axis] = sign;
        cube[u] = 2.f * column / subdivisions - 1;
        cube[v] = 2.f * row / subdivisions - 1;
        // The point of the inner box nearest to the cube's point, moved out by the rounding radius.
        std::array<float, 3> inner{}, normal{};
        float length = 0;
        for (int i = 0; i < 3; ++i) {
          inner[i] = std::clamp(cube[i], kRounding - 1, 1 - kRounding);
          normal[i] = cube[i] - inner[i];
          length += normal[i] * normal[i];
        }
        length = std::sqrt(length);
        for (int i = 0; i < 3; ++i) {
          normal[i] /= length;
          mesh.vertices.push_back(inner[i] + kRounding * normal[i]);
        }
        if (look == Look::Lit) mesh.vertices.insert(mesh.vertices.end(), normal.begin(), normal.end());
      }
    }
    for (int row = 0; row < subdivisions; ++row) {
      for (int column = 0; column < subdivisions; ++column) {
        const uint32_t corner = first + static_cast<uint32_t>(row * side + column);
        const uint32_t right = corner + 1, up = corner + static_cast<uint32_t>(side), diagonal = up + 1;
        // The faces on the positive side of an axis see (u, v) turn the other way round.
        if (sign > 0) {
          mesh.indices.insert(mesh.indices.end(), {corner, right, up, right, diagonal, up});
        } else {
          mesh.indices.insert(mesh.indices.end(), {corner, up, right, right, up, diagonal});
        }
      }
    }
  }
  return mesh;
}

/// Column-major, as both programs take it.
using Matrix = std::array<double, 16>;

inline Matrix World(int node, int count, int frame) {
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  const double scale = 0.6 / side, angle = 0.01 * (node + frame), tilt = 0.5 + 0.003 * node;
  const double sine = std::sin(angle), cosine = std::cos(angle);
  const double tiltSine = std::sin(tilt), tiltCosine = std::cos(tilt);
  // A turn about z after a tilt about x, so that the lit sides show.
  return {scale * cosine,
          scale * sine,
          0,
          0,
          -scale * sine * tiltCosine,
          scale * cosine * tiltCosine,
          scale * tiltSine,
          0,
          scale * sine * tiltSine,
          -scale * cosine * tiltSine,
          scale * tiltCosine,
          0,
          (2 * (node % side) + 1.0) / side - 1,
          (2 * (node / side) + 1.0) / side - 1,
          -2,
          1};
}

using bench::MedianMilliseconds;
using bench::SinceStartMilliseconds;

/// `pixels` are RGBA8, rows as they lie in memory. With DESIGN_PICTURE=FILE in the environment, also writes them as a
/// binary PPM, to compare the programs' pictures.
inline void Report(const char* name, int count, double milliseconds, std::span<const uint8_t> pixels) {
  if (const char* path = std::getenv("DESIGN_PICTURE")) {
    if (FILE* file = std::fopen(path, "wb")) {
      std::fprintf(file, "P6 %u %u 255\n", kTargetSize, kTargetSize);
      for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::fwrite(&pixels[i], 1, 3, file);
      std::fclose(file);
    }
  }
  size_t covered = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) covered += pixels[i] || pixels[i + 1] || pixels[i + 2];
  std::printf("%s nodes=%d frame_ms=%.2f covered=%.3f\n", name, count, milliseconds,
              static_cast<double>(covered) / (kTargetSize * kTargetSize));
}

}  // namespace design
