/*
 * Translates the way a DDS file describes its texels into a texture format, a component mapping
 * and a note on whether red and blue trade places. Two tables are searched by number, one for the
 * extended header and one for the classic header's four-character field; a third is searched by
 * bit count and colour masks. A description that no table lists yields an empty optional, on which
 * DecodeDDS refuses the file.
 */
#include "host/DDSFormats.h"

#include <algorithm>

namespace example::dds {
namespace {

using enum vTextureFormat::Type;
using enum vTexture::Component;

// The same as the default mapping of Format, spelled out so that an entry can go on to set the
// swap flag behind it.
constexpr std::array kAsStored = {Red, Green, Blue, Alpha};
// Reads alpha as one, whatever the fourth byte of the texel holds.
constexpr std::array kOpaque = {Red, Green, Blue, One};

struct NumberedFormat {
  uint32_t number;
  Format format;
};

// clang-format off
constexpr NumberedFormat kExtendedFormats[] = {
    {2, {R32G32B32A32_FLOAT}},  {3, {R32G32B32A32_UINT}},    {4, {R32G32B32A32_INT}},
    {6, {R32G32B32_FLOAT}},     {7, {R32G32B32_UINT}},       {8, {R32G32B32_INT}},
    {10, {R16G16B16A16_FLOAT}}, {11, {R16G16B16A16_UNORM}},  {12, {R16G16B16A16_UINT}},
    {13, {R16G16B16A16_SNORM}}, {14, {R16G16B16A16_INT}},
    {16, {R32G32_FLOAT}},       {17, {R32G32_UINT}},         {18, {R32G32_INT}},
    {24, {R10G10B10A2_UNORM}},  {25, {R10G10B10_A2_UINT}},   {26, {R11G11B10_FLOAT}},
    {28, {R8G8B8A8_UNORM}},     {29, {R8G8B8A8_UNORM_SRGB}}, {30, {R8G8B8A8_UINT}},
    {34, {R16G16_FLOAT}},       {35, {R16G16_UNORM}},        {36, {R16G16_UINT}},
    {37, {R16G16_SNORM}},       {38, {R16G16_INT}},
    {41, {R32_FLOAT}},          {42, {R32_UINT}},            {43, {R32_INT}},
    {49, {R8G8_UNORM}},         {50, {R8G8_UINT}},
    {54, {R16_FLOAT}},          {56, {R16_UNORM}},           {57, {R16_UINT}},
    {58, {R16_SNORM}},          {59, {R16_INT}},
    {61, {R8_UNORM}},           {62, {R8_UINT}},             {65, {A8_UNORM}},           {67, {R9G9B9E5}},
    {71, {DXT1}},               {72, {DXT1_SRGB}},           {74, {DXT3}},               {75, {DXT3_SRGB}},
    {77, {DXT5}},               {78, {DXT5_SRGB}},           {80, {BC4_UNORM}},          {81, {BC4_SNORM}},
    {83, {BC5_UNORM}},          {84, {BC5_SNORM}},           {95, {BC6H_UFLOAT}},        {96, {BC6H_FLOAT}},
    {98, {BC7_UNORM}},          {99, {BC7_UNORM_SRGB}},
    {87, {R8G8B8A8_UNORM, kAsStored, true}},                 {88, {R8G8B8A8_UNORM, kOpaque, true}},
    {91, {R8G8B8A8_UNORM_SRGB, kAsStored, true}},            {93, {R8G8B8A8_UNORM_SRGB, kOpaque, true}},
};

// DXT2 and DXT4 lay out their blocks as DXT3 and DXT5 do, so each pair shares a format. The plain
// numbers cannot clash with the codes, whose four characters fill all four bytes: "DXT1" is
// 0x31545844.
constexpr NumberedFormat kFourCCFormats[] = {
    {FourCC("DXT1"), {DXT1}},
    {FourCC("DXT2"), {DXT3}},      {FourCC("DXT3"), {DXT3}},
    {FourCC("DXT4"), {DXT5}},      {FourCC("DXT5"), {DXT5}},
    {FourCC("ATI1"), {BC4_UNORM}}, {FourCC("BC4U"), {BC4_UNORM}}, {FourCC("BC4S"), {BC4_SNORM}},
    {FourCC("ATI2"), {BC5_UNORM}}, {FourCC("BC5U"), {BC5_UNORM}}, {FourCC("BC5S"), {BC5_SNORM}},
    // Formats that masks cannot describe have a plain number in place of the four characters.
    {36, {R16G16B16A16_UNORM}},    {110, {R16G16B16A16_SNORM}},
    {111, {R16_FLOAT}},            {112, {R16G16_FLOAT}},         {113, {R16G16B16A16_FLOAT}},
    {114, {R32_FLOAT}},            {115, {R32G32_FLOAT}},         {116, {R32G32B32A32_FLOAT}},
};

// `kind` is a single flag that the file must have among its own, not the whole flags value. The
// masks stand in the order red, green, blue, alpha, with 0 for a channel that is absent.
struct MaskedFormat {
  uint32_t kind;
  uint32_t bitCount;
  std::array<uint32_t, 4> masks;
  Format format;
};

// Masks apply to the texel as a little-endian integer, so 0xFF is its first byte. A red mask of
// 0xFF0000 therefore means that blue comes first, and such entries ask for the swap.
constexpr MaskedFormat kMaskedFormats[] = {
    {PixelFormat::kRGB, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {R8G8B8A8_UNORM}},
    {PixelFormat::kRGB, 32, {0xFF, 0xFF00, 0xFF0000, 0}, {R8G8B8A8_UNORM, kOpaque}},
    {PixelFormat::kRGB, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {R8G8B8A8_UNORM, kAsStored, true}},
    {PixelFormat::kRGB, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {R8G8B8A8_UNORM, kOpaque, true}},
    {PixelFormat::kRGB, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, {R10G10B10A2_UNORM}},
    {PixelFormat::kRGB, 32, {0xFFFF, 0xFFFF0000, 0, 0}, {R16G16_UNORM}},
    {PixelFormat::kRGB, 24, {0xFF, 0xFF00, 0xFF0000, 0}, {R8G8B8_UNORM}},
    {PixelFormat::kRGB, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {R8G8B8_UNORM, kAsStored, true}},
    {PixelFormat::kRGB, 16, {0xFF, 0xFF00, 0, 0}, {R8G8_UNORM}},
    {PixelFormat::kRGB, 8, {0xFF, 0, 0, 0}, {R8_UNORM}},
    {PixelFormat::kLuminance, 8, {0xFF, 0, 0, 0}, {R8_UNORM, {Red, Red, Red, One}}},
    {PixelFormat::kLuminance, 16, {0xFFFF, 0, 0, 0}, {R16_UNORM, {Red, Red, Red, One}}},
    {PixelFormat::kLuminance, 16, {0xFF, 0, 0, 0xFF00}, {R8G8_UNORM, {Red, Red, Red, Green}}},
    {PixelFormat::kAlphaOnly, 8, {0, 0, 0, 0xFF}, {A8_UNORM}},
};
// clang-format on

template <size_t kCount>
std::optional<Format> FindNumbered(const NumberedFormat (&table)[kCount], uint32_t number) {
  // The search is linear, so a table's entries may stand in any order. A number that is missing
  // gives the table's end.
  const NumberedFormat* found = std::ranges::find(table, number, &NumberedFormat::number);
  return found != std::end(table) ? std::optional(found->format) : std::nullopt;
}

}  // namespace

std::optional<Format> FindFormat(const PixelFormat& pixelFormat) {
  // The four-character field takes precedence: with this flag set, the masks and the bit count are
  // not looked at.
  if (pixelFormat.flags & PixelFormat::kFourCC) return FindNumbered(kFourCCFormats, pixelFormat.fourCC);

  // Masks that the flags do not call for may hold anything.
  auto [red, green, blue, alpha] = pixelFormat.masks;
  // A luminance file may repeat its mask for all three colours. With 8 bits and 0xFF three times,
  // this leaves {0xFF, 0, 0, 0}, which the luminance entry matches.
  if (!(pixelFormat.flags & PixelFormat::kRGB)) green = blue = 0;
  if (!(pixelFormat.flags & (PixelFormat::kRGB | PixelFormat::kLuminance))) red = 0;
  // A 32-bit colour file without an alpha flag may still carry the mask 0xFF000000. Clearing it
  // leads to the entry that reads alpha as one.
  if (!(pixelFormat.flags & (PixelFormat::kAlphaPixels | PixelFormat::kAlphaOnly))) alpha = 0;

  for (const MaskedFormat& masked : kMaskedFormats) {
    // Only an exact match counts. A layout that is not listed, such as 16 bits split 5-6-5, is
    // refused and not approximated.
    if ((pixelFormat.flags & masked.kind) && masked.bitCount == pixelFormat.bitCount &&
        masked.masks == std::array{red, green, blue, alpha}) {
      return masked.format;
    }
  }
  return std::nullopt;
}

// The blue-first numbers 87, 88, 91 and 93 come back as red-first formats with swapRedAndBlue set,
// so the caller has to reorder the texels.
std::optional<Format> FindFormat(uint32_t extendedFormat) { return FindNumbered(kExtendedFormats, extendedFormat); }

}  // namespace example::dds
