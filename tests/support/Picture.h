#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "graphics/vCaptureDescription.h"

namespace test {

/// One pixel of eight bits a channel.
struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 255;

  bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& stream, Pixel pixel);

namespace pixels {
inline constexpr Pixel kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0}, kMagenta{255, 0, 255}, kCyan{0, 255, 255};
}

/// Matches a pixel whose channels are all within `tolerance` of the expected ones.
testing::Matcher<Pixel> IsAbout(Pixel expected, int tolerance = 2);

/// Pixels that were read back, top row first. It is empty when the capture gave nothing.
class Picture {
 public:
  Picture() = default;
  /// The image must be R8G8B8A8_UNORM.
  explicit Picture(const vCapturedImage& image);

  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  const std::vector<Pixel>& Pixels() const { return m_pixels; }

  /// A place outside the picture fails the test.
  Pixel At(uint32_t x, uint32_t y) const;
  /// The pixel at a point of clip space: -1 to 1, with y up.
  Pixel AtClip(double x, double y) const;
  Pixel Centre() const { return AtClip(0, 0); }
  size_t Count(Pixel pixel) const;
  /// Whether there are pixels, and all are this one.
  testing::AssertionResult IsFilledWith(Pixel pixel) const;

  /// Writes `name`.png into the build folder, to be looked at, and returns its path.
  std::string Save(const std::string& name) const;

  bool operator==(const Picture&) const = default;

 private:
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  std::vector<Pixel> m_pixels;
};

}  // namespace test
