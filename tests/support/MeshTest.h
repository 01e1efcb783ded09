#pragma once

#include <array>
#include <string>
#include <vector>

#include "scene/vPrimitive.h"
#include "support/LogCapture.h"
#include "support/ResourceTest.h"

namespace test {

/// A rectangle as high as the target of a MeshTest, over the pixel columns [left, right).
struct Stripe {
  static constexpr std::array<uint16_t, 6> kIndices = {0, 1, 2, 2, 1, 3};

  uint32_t left = 0;
  uint32_t right = 0;
  Pixel color;
  float z = 0;

  /// In clip space, as a counter-clockwise strip.
  std::array<std::array<float, 3>, 4> Corners() const;
};

/// Draws primitives straight through the back-end, with neither effects nor a frame, into a small target with depth.
class MeshTest : public ResourceTest {
 public:
  static constexpr uint32_t kSize = 8;
  using Pixels = std::vector<Pixel>;

 protected:
  void SetUp() override;

  /// A prepared, indexed triangle list with four vertices for each stripe.
  static vPrimitive MakePrimitive(const std::vector<Stripe>& stripes);
  /// What the target should hold: the stripes, each over the earlier ones, on black.
  static Pixels Paint(const std::vector<Stripe>& stripes);

  /// In the colour of its vertices.
  void Draw(const vPrimitive& primitive, handletd<vRstState> state = {});
  /// Returns what has been drawn since the last call.
  Pixels Finish();

  /// Evaluates a GLSL expression over `tex`, which is the texture as a `samplerType`.
  Pixel Sample(handletd<vTexture> texture, const std::string& samplerType, const std::string& expression);

  LogCapture m_log;

 private:
  void Push(handletd<vRstMesh> mesh, const vRstDraw& draw, handletd<vRstState> state);
  void Clear();

  handletd<vTexture> m_color;
  handletd<vRstState> m_baseState;  // the target, and the program of Draw
};

}  // namespace test
