/*
 * Turns captured bytes into a grid of pixels that tests can look up, count, compare and save. The
 * pixels lie row by row from the top in a single vector, and every lookup goes through At, which
 * checks the bounds. Problems are reported as test failures, not exceptions, so a test runs on
 * after them.
 */
#include "support/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include "host/ZEKPixelImage.h"
#include "support/Paths.h"

namespace test {

std::ostream& operator<<(std::ostream& stream, Pixel pixel) {
  // The unary plus turns each uint8_t into an int; without it the stream would print a character.
  return stream << '(' << +pixel.r << ", " << +pixel.g << ", " << +pixel.b << ", " << +pixel.a << ')';
}

MATCHER_P2(IsWithin, tolerance, expected,
           "is within " + testing::PrintToString(tolerance) + " of " + testing::PrintToString(expected)) {
  // The channels are promoted to int before the subtraction, so 3 - 5 gives -2 and not 254. The
  // largest of the four differences decides.
  return std::max({std::abs(arg.r - expected.r), std::abs(arg.g - expected.g), std::abs(arg.b - expected.b),
                   std::abs(arg.a - expected.a)}) <= tolerance;
}

testing::Matcher<Pixel> IsAbout(Pixel expected, int tolerance) { return IsWithin(tolerance, expected); }

Picture::Picture(const vCapturedImage& image) {
  // An empty capture leaves a picture of 0 by 0, equal to a default one.
  if (image.pixels.empty()) return;
  // Starting with size_t keeps the product from overflowing 32 bits. The check also guards the
  // memcpy below, which copies as many bytes as the image has.
  if (image.pixels.size() != size_t{image.width} * image.height * sizeof(Pixel)) {
    ADD_FAILURE() << "The captured image does not have four bytes a pixel";
    return;
  }
  m_width = image.width;
  m_height = image.height;
  m_pixels.resize(size_t{m_width} * m_height);
  std::memcpy(m_pixels.data(), image.pixels.data(), image.pixels.size());
}

Pixel Picture::At(uint32_t x, uint32_t y) const {
  // In a picture 8 wide, (2, 1) is element 10.
  if (x < m_width && y < m_height) return m_pixels[size_t{y} * m_width + x];
  ADD_FAILURE() << "No pixel " << x << ", " << y << " in a picture of " << m_width << " by " << m_height;
  return {0, 0, 0, 0};
}

Pixel Picture::AtClip(double x, double y) const {
  // Scales -1 to 1 onto the size and flips y, as row 0 is the top. In 8 by 8 pixels, (0, 0) gives
  // pixel (4, 4). The point x = 1 gives column 8, which is outside and fails the test, and so does
  // y = -1.
  return At(static_cast<uint32_t>((x + 1) / 2 * m_width), static_cast<uint32_t>((1 - y) / 2 * m_height));
}

size_t Picture::Count(Pixel pixel) const { return static_cast<size_t>(std::ranges::count(m_pixels, pixel)); }

testing::AssertionResult Picture::IsFilledWith(Pixel pixel) const {
  // Without this check an empty picture would pass, as no pixel in it differs.
  if (m_pixels.empty()) return testing::AssertionFailure() << "the picture is empty";
  const auto other = std::ranges::find_if(m_pixels, [&](Pixel each) { return each != pixel; });
  if (other == m_pixels.end()) return testing::AssertionSuccess();
  const auto index = other - m_pixels.begin();
  return testing::AssertionFailure() << m_pixels.size() - Count(pixel) << " pixels are not " << pixel
                                     << "; the first, at " << index % m_width << ", " << index / m_width << ", is "
                                     << *other;
}

std::string Picture::Save(const std::string& name) const {
  std::string path = BinaryDir() / (name + ".png");
  const std::span bytes(reinterpret_cast<const uint8_t*>(m_pixels.data()), m_pixels.size() * sizeof(Pixel));
  // The path is returned even if the write fails, which is reported as a test failure.
  EXPECT_EQ(ZEKPixelImage(m_width, m_height, ZEKPixelImageFormat::RGBA, bytes).WriteToFile("PNG", path), kStatusOk);
  return path;
}

}  // namespace test
