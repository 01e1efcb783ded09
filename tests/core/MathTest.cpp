/*
 * Compares the matrix, frustum and colour functions with glm, with values worked out by hand and
 * with their own inverses. Degenerate input has its own expectations, since these functions answer
 * it with a defined result instead of leaving the output open.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "core/vColorServices.h"
#include "core/vMatrixFunctions.h"
#include "kernel/vTFrustum.h"
#include "support/MathMatchers.h"

namespace {

using test::FromGlm;
using test::IsNear;
using ZUN::vMatrix44d;
using ZUN::vVec3d;

vMatrix44d Perspective(double fieldOfView, double aspect, double near, double far) {
  vMatrix44d projection;
  ComputePerspectiveMatrix(projection, fieldOfView, aspect, near, far);
  return projection;
}

TEST(Math, ViewsAndProjectionsAreThoseOfGlm) {
  EXPECT_TRUE(IsNear(Perspective(0.8, 1.5, 2, 300), FromGlm(glm::perspective(0.8, 1.5, 2.0, 300.0))));
  EXPECT_TRUE(IsNear(ComputeOrthoMatrix(-1, 4, 2, 3, 5, 9), FromGlm(glm::ortho(-1.0, 4.0, 2.0, 3.0, 5.0, 9.0))));
  EXPECT_TRUE(IsNear(ComputeLookAtMatrix({1, 2, 3}, {-4, 0, 1}, vVec3d::kAxisZ),
                     FromGlm(glm::lookAt<double, glm::defaultp>({1, 2, 3}, {-4, 0, 1}, {0, 0, 1}))));
  // With the eye on the target there is no direction to look in, and the result is the default
  // matrix, which is all zeros.
  EXPECT_EQ(ComputeLookAtMatrix({1, 2, 3}, {1, 2, 3}, vVec3d::kAxisZ), vMatrix44d());
}

TEST(Math, MultiplyABAppliesBFirst) {
  vMatrix44d product = vMatrix44d::Translation({1, 0, 0});
  // The output is also the left operand, so this checks aliasing too. Scaling first takes (1, 1,
  // 1) to (2, 2, 2) and then to (3, 2, 2); the other order would give x = 4.
  vMatrix44d::MultiplyAB(product, product, vMatrix44d::Scaling({2, 2, 2}));
  EXPECT_EQ(product.TransformPoint({1, 1, 1}), vVec3d(3, 2, 2));
}

TEST(Math, InversesUndoTheirMatrixEvenAtTinyScales) {
  const vMatrix44d affine =
      vMatrix44d::Scaling({1e-5, 2e-5, 3e-5}).Then(vMatrix44d::Rotation({1, 2, 3}, 0.7)).Then(vMatrix44d::Translation({4, 5, 6}));
  const vMatrix44d projective = affine.Then(Perspective(1, 1, 1, 100));
  vMatrix44d inverse;
  ASSERT_TRUE(ComputeInverseAffine(affine, inverse));
  EXPECT_TRUE(IsNear(affine.Then(inverse), vMatrix44d::kIdentity));
  ASSERT_TRUE(ZUN::TryComputeInverse(projective, inverse));
  EXPECT_TRUE(IsNear(projective.Then(inverse), vMatrix44d::kIdentity, 1e-6));
}

TEST(Math, SingularMatricesGiveInfinityOrTheAdjugate) {
  const vMatrix44d flat = vMatrix44d::Scaling({2, 3, 0});
  vMatrix44d general, affine, adjugate, expected;
  EXPECT_FALSE(ZUN::TryComputeInverse(flat, general));
  EXPECT_FALSE(ComputeInverseAffine(flat, affine));
  for (double element : general.m) EXPECT_EQ(element, INFINITY);
  // Holds for infinities, which equal each other, but would fail for NaN.
  EXPECT_EQ(affine, general);
  ComputeInverse(flat, adjugate);
  // The adjugate of diag(2, 3, 0, 1) has one element that does not vanish, 2 * 3 * 1 = 6.
  expected(2, 2) = 6;
  EXPECT_EQ(adjugate, expected);
}

TEST(Math, FrustumPlanesFaceInwardsAndMeasureDistance) {
  for (double far : {100.0, 1e5}) {
    ZUN::vTFrustum<double> frustum;
    ComputeFrustumPlanes(frustum, Perspective(M_PI / 2, 1, 1, far));
    // One unit outside each plane in turn: near, far, left, right, bottom, top.
    const double side = 10 + std::sqrt(2.0);
    const vVec3d outside[] = {{0, 0, 0}, {0, 0, -far - 1}, {-side, 0, -10}, {side, 0, -10}, {0, -side, -10}, {0, side, -10}};
    for (size_t i = 0; i < frustum.planes.size(); ++i) {
      EXPECT_NEAR(frustum.planes[i].Dot({outside[i], 1}), -1, 1e-4) << "plane " << i;
      EXPECT_FALSE(frustum.Intersects(outside[i], 0.9));
      EXPECT_TRUE(frustum.Intersects(outside[i], 1.1));
    }
  }
}

TEST(ColorServices, FollowTheSRGBCurveAndLeaveAlphaAlone) {
  // The three channels take the curve's power part, its linear part below 0.04045, and its fixed
  // point 1.
  ZUN::vVec4f color(0.5f, 0.04f, 1, 0.5f);
  vColorServices::ConvertGammaToLinearSpace(color);
  EXPECT_TRUE(IsNear(vVec3d(color.XYZ()), {0.21404, 0.04 / 12.92, 1}, 1e-5));
  EXPECT_EQ(color.w, 0.5f);

  ZUN::vVec2f grey(0.18f, 0.18f);
  vColorServices::ConvertLinearToGammaSpace(grey);
  EXPECT_NEAR(grey.x, 0.46136, 1e-5);
  // In a vector of two the second component is the alpha, and stays as it was.
  EXPECT_EQ(grey.y, 0.18f);

  // Each 8-bit code must survive the way to linear space and back after rounding.
  for (int code = 0; code < 256; ++code) {
    float value = code / 255.0f;
    vColorServices::ConvertGammaToLinearSpace(value);
    vColorServices::ConvertLinearToGammaSpace(value);
    EXPECT_EQ(std::lround(value * 255), code);
  }
}

}  // namespace
