#pragma once

#include "kernel/vExport.h"
#include "kernel/vTVec.h"

/// Converts colours between the sRGB transfer curve and linear space, in place. Any thread.
/// A two-component colour is grey with alpha, so only its first component is converted; alpha never is.
class VRENDER_API vColorServices {
 public:
  static void ConvertGammaToLinearSpace(float& value);
  static void ConvertGammaToLinearSpace(ZUN::vVec2f& color);
  static void ConvertGammaToLinearSpace(ZUN::vVec3f& color);
  static void ConvertGammaToLinearSpace(ZUN::vVec4f& color);

  static void ConvertLinearToGammaSpace(float& value);
  static void ConvertLinearToGammaSpace(ZUN::vVec2f& color);
  static void ConvertLinearToGammaSpace(ZUN::vVec3f& color);
  static void ConvertLinearToGammaSpace(ZUN::vVec4f& color);
};
