/*
 * Converts colours in place between sRGB-encoded and linear values, one component at a time. The
 * overloads all go through Decode or Encode, those for three and four components by way of
 * ConvertRGB. A fourth component keeps its value, and so does the second of a two-component
 * colour.
 */
#include "core/vColorServices.h"

#include <cmath>
#include <initializer_list>

namespace {

// The sRGB curve: a straight toe near black, and a power law above it.
constexpr float kToeSlope = 12.92f;
constexpr float kToeEndEncoded = 0.04045f;
constexpr float kToeEndLinear = 0.0031308f;
constexpr float kOffset = 0.055f;
constexpr float kScale = 1.055f;
constexpr float kExponent = 2.4f;

float Decode(float value) {
  // An encoded 0.5 gives (0.555 / 1.055) ^ 2.4, about 0.214. Negative values take the straight
  // part, so the power never gets a negative base from them.
  return value < kToeEndEncoded ? value / kToeSlope : std::pow((value + kOffset) / kScale, kExponent);
}

float Encode(float value) {
  return value <= kToeEndLinear ? value * kToeSlope : std::pow(value, 1 / kExponent) * kScale - kOffset;
}

template <class Color>
void ConvertRGB(Color& color, float (*convert)(float)) {
  for (float* component : {&color.x, &color.y, &color.z}) *component = convert(*component);
}

}  // namespace

void vColorServices::ConvertGammaToLinearSpace(float& value) { value = Decode(value); }
void vColorServices::ConvertGammaToLinearSpace(ZUN::vVec2f& color) { color.x = Decode(color.x); }
void vColorServices::ConvertGammaToLinearSpace(ZUN::vVec3f& color) { ConvertRGB(color, Decode); }
void vColorServices::ConvertGammaToLinearSpace(ZUN::vVec4f& color) { ConvertRGB(color, Decode); }

void vColorServices::ConvertLinearToGammaSpace(float& value) { value = Encode(value); }
void vColorServices::ConvertLinearToGammaSpace(ZUN::vVec2f& color) { color.x = Encode(color.x); }
void vColorServices::ConvertLinearToGammaSpace(ZUN::vVec3f& color) { ConvertRGB(color, Encode); }
void vColorServices::ConvertLinearToGammaSpace(ZUN::vVec4f& color) { ConvertRGB(color, Encode); }
