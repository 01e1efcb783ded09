#pragma once

// The scene of the drawing benchmarks: a square grid of small cubes in 64 flat colours, all in view, each with a
// transform of its own that changes every frame. The camera is orthographic over -1 to 1, and looks down -z from the
// origin at depths 1 to 3.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "FrameClock.h"
#include "graphics/vCaptureDescription.h"
#include "kernel/vTMatrix44.h"

namespace cubes {

using bench::MedianMilliseconds;
using bench::SinceStartMilliseconds;

inline constexpr uint32_t kTargetSize = 512;
inline constexpr int kMaterials = 64;

inline constexpr ZUN::vVec3f kCorners[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
inline constexpr uint16_t kIndices[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

/// The program's one argument.
inline int Count(int argc, char** argv) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000; }

/// How far a corner of a distinct mesh may move, in units of the cube's half-size.
inline constexpr float kJitter = 0.05f;

/// A 32-bit integer hash (the murmur3 finaliser) mapped to [-1, 1).
inline float Signed(uint32_t key) {
  key ^= key >> 16;
  key *= 0x85ebca6bu;
  key ^= key >> 13;
  key *= 0xc2b2ae35u;
  key ^= key >> 16;
  return static_cast<float>(key >> 8) / static_cast<float>(1u << 23) - 1.f;
}

/// The corners of mesh `mesh` of a scene in which no two meshes are equal: those of the unit cube, each moved along
/// every axis by up to `kJitter` by an amount hashed from the mesh, the corner and the axis.
inline std::array<ZUN::vVec3f, std::size(kCorners)> JitteredCorners(int mesh) {
  std::array<ZUN::vVec3f, std::size(kCorners)> corners;
  for (uint32_t corner = 0; corner < corners.size(); ++corner)
    for (uint32_t axis = 0; axis < 3; ++axis)
      corners[corner][axis] = kCorners[corner][axis] +
                              kJitter * Signed(static_cast<uint32_t>(mesh) * 24u + corner * 3 + axis);
  return corners;
}

inline ZUN::vVec4f Color(int material) {
  return {(1 + material % 4) / 4.f, (1 + material / 4 % 4) / 4.f, (1 + material / 16) / 4.f, 1};
}

inline ZUN::vMatrix44d World(int cube, int count, int frame) {
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  const double scale = 0.6 / side, angle = 0.01 * (cube + frame);
  const double sine = scale * std::sin(angle), cosine = scale * std::cos(angle);
  return {{cosine, sine, 0, 0},
          {-sine, cosine, 0, 0},
          {0, 0, scale, 0},
          {(2 * (cube % side) + 1.0) / side - 1, (2 * (cube / side) + 1.0) / side - 1, -2, 1}};
}

/// The share of pixels that are not black, about 0.36, shows that the right picture was drawn.
inline void Report(const char* name, int count, double milliseconds, const vCapturedImage& picture) {
  size_t covered = 0;
  for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
    covered += picture.pixels[i] || picture.pixels[i + 1] || picture.pixels[i + 2];
  std::printf("%s cubes=%d frame_ms=%.2f covered=%.3f\n", name, count, milliseconds,
              static_cast<double>(covered) / (kTargetSize * kTargetSize));
}

}  // namespace cubes
