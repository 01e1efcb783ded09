#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/vGraphicsCore.h"
#include "scene/vMaterial.h"
#include "support/Picture.h"

namespace test {

/// Runs a material on the device without the frame loop. The constant buffers that semantics fill read as zero.
/// It needs a running back-end for as long as it lives.
class MaterialRunner {
 public:
  static constexpr uint32_t kTargetCount = 2;

  MaterialRunner();
  ~MaterialRunner();
  MaterialRunner(const MaterialRunner&) = delete;
  MaterialRunner& operator=(const MaterialRunner&) = delete;

  /// Covers new, zeroed targets with one counter-clockwise triangle in clip space, and returns the colour of each.
  std::array<Pixel, kTargetCount> DrawAll(const vMaterial& material);
  Pixel Draw(const vMaterial& material) { return DrawAll(material)[0]; }

  /// Dispatches one work group, and returns the first `count` floats of `output`.
  std::vector<float> Dispatch(const vMaterial& material, handletd<vBuffer> output, uint32_t count,
                              const std::array<float, 4>& pushConstants = {});

  /// A buffer of these floats, which lives as long as the runner.
  handletd<vBuffer> CreateBuffer(const std::vector<float>& values, vBuffer::Type type = vBuffer::Type::Structured);

 private:
  void _Run(const vMaterial& material, handletd<vRstState> target, const std::vector<vRstDraw>& commands);

  std::vector<handletd<vBuffer>> m_buffers;
  handletd<vRstMesh> m_triangle;
};

}  // namespace test
