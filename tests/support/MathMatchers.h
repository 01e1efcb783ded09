/*
 * Converts GLM matrices to the engine's type and compares matrices and vectors within a tolerance,
 * so that a test can use GLM as the reference for the engine's mathematics.
 */
#pragma once

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include "kernel/vTMatrix44.h"

namespace test {

/// GLM's matrix for the same transformation.
inline ZUN::vMatrix44d FromGlm(const glm::dmat4& matrix) {
  ZUN::vMatrix44d result;
  // The 16 values are copied in GLM's column-by-column order, with no transposition.
  std::copy_n(glm::value_ptr(matrix), 16, result.m);
  return result;
}

inline testing::AssertionResult IsNear(const ZUN::vMatrix44d& actual, const ZUN::vMatrix44d& expected,
                                       double tolerance = 1e-9) {
  // The negated comparison makes a NaN element fail, which a plain "greater than" would let pass.
  for (int i = 0; i < 16; ++i)
    if (!(std::abs(actual.m[i] - expected.m[i]) <= tolerance))
      return testing::AssertionFailure() << "element " << i << " is " << actual.m[i] << ", not " << expected.m[i];
  return testing::AssertionSuccess();
}

inline testing::AssertionResult IsNear(const ZUN::vVec3d& actual, const ZUN::vVec3d& expected, double tolerance = 1e-9) {
  // The tolerance bounds the length of the difference, not each component. A NaN fails here too.
  if ((actual - expected).Length() <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "it is (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

}  // namespace test
