/*
 * Maps the engine's texture and attribute formats to Vulkan's and converts texels between the
 * host's layout and the device's. ChooseTextureFormat starts from a table row, widens it or swaps
 * its depth format where the device falls short, and returns the result as a TextureFormat. The
 * two converters tell from that result which swap took place, so they need the very one that the
 * image was created with. Vertex formats have a separate table.
 */
#include "graphics/vulkan/resources/Formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/vulkan/device/Device.h"

namespace gfx {
namespace {

using enum vk::Format;
using enum NumericKind;
namespace Format = vTextureFormat;

// Sizes are in bytes, per texel or per compressed block. The device size can also be the smaller
// one: D32_FLOAT_S8X24_UINT takes 8 bytes on the host, but a copy moves only the 4 of its depth.
struct FormatRow {
  Format::Type type;
  vk::Format format;
  uint8_t hostSize;
  NumericKind kind = Float;
  /// Where it differs from the host's: few devices hold three channels, so those formats get a fourth.
  uint8_t deviceSize = hostSize;
};

constexpr std::array<FormatRow, Format::kCount> kFormats = {{
    {Format::Undefined, eUndefined, 0},
    {Format::A8_UNORM, eR8Unorm, 1},
    {Format::R8_UNORM, eR8Unorm, 1},
    {Format::R8G8_UNORM, eR8G8Unorm, 2},
    {Format::R8G8B8_UNORM, eR8G8B8A8Unorm, 3, Float, 4},
    {Format::R8G8B8A8_UNORM, eR8G8B8A8Unorm, 4},
    {Format::B8G8R8_UNORM, eB8G8R8A8Unorm, 3, Float, 4},
    {Format::B8G8R8A8_UNORM, eB8G8R8A8Unorm, 4},
    {Format::R8_UINT, eR8Uint, 1, UInt},
    {Format::R8G8_UINT, eR8G8Uint, 2, UInt},
    {Format::R8G8B8A8_UINT, eR8G8B8A8Uint, 4, UInt},
    {Format::R8_UNORM_SRGB, eR8Srgb, 1},
    {Format::R8G8_UNORM_SRGB, eR8G8Srgb, 2},
    {Format::R8G8B8_UNORM_SRGB, eR8G8B8A8Srgb, 3, Float, 4},
    {Format::R8G8B8A8_UNORM_SRGB, eR8G8B8A8Srgb, 4},
    {Format::R16_UNORM, eR16Unorm, 2},
    {Format::R16G16_UNORM, eR16G16Unorm, 4},
    {Format::R16G16B16A16_UNORM, eR16G16B16A16Unorm, 8},
    {Format::R16_SNORM, eR16Snorm, 2},
    {Format::R16G16_SNORM, eR16G16Snorm, 4},
    {Format::R16G16B16A16_SNORM, eR16G16B16A16Snorm, 8},
    {Format::R16_FLOAT, eR16Sfloat, 2},
    {Format::R16G16_FLOAT, eR16G16Sfloat, 4},
    {Format::R16G16B16A16_FLOAT, eR16G16B16A16Sfloat, 8},
    {Format::R16_INT, eR16Sint, 2, Int},
    {Format::R16G16_INT, eR16G16Sint, 4, Int},
    {Format::R16G16B16A16_INT, eR16G16B16A16Sint, 8, Int},
    {Format::R16_UINT, eR16Uint, 2, UInt},
    {Format::R16G16_UINT, eR16G16Uint, 4, UInt},
    {Format::R16G16B16A16_UINT, eR16G16B16A16Uint, 8, UInt},
    {Format::R32_FLOAT, eR32Sfloat, 4},
    {Format::R32G32_FLOAT, eR32G32Sfloat, 8},
    {Format::R32G32B32_FLOAT, eR32G32B32A32Sfloat, 12, Float, 16},
    {Format::R32G32B32A32_FLOAT, eR32G32B32A32Sfloat, 16},
    {Format::R32_INT, eR32Sint, 4, Int},
    {Format::R32G32_INT, eR32G32Sint, 8, Int},
    {Format::R32G32B32_INT, eR32G32B32A32Sint, 12, Int, 16},
    {Format::R32G32B32A32_INT, eR32G32B32A32Sint, 16, Int},
    {Format::R32_UINT, eR32Uint, 4, UInt},
    {Format::R32G32_UINT, eR32G32Uint, 8, UInt},
    {Format::R32G32B32_UINT, eR32G32B32A32Uint, 12, UInt, 16},
    {Format::R32G32B32A32_UINT, eR32G32B32A32Uint, 16, UInt},
    {Format::R10G10B10A2_UNORM, eA2B10G10R10UnormPack32, 4},
    {Format::R10G10B10_A2_UINT, eA2B10G10R10UintPack32, 4, UInt},
    {Format::R11G11B10_FLOAT, eB10G11R11UfloatPack32, 4},
    {Format::R9G9B9E5, eE5B9G9R9UfloatPack32, 4},
    {Format::D32_FLOAT_S8X24_UINT, eD32SfloatS8Uint, 8, Float, 4},
    {Format::D32_FLOAT, eD32Sfloat, 4},
    {Format::D24_UNORM_S8_UINT, eD24UnormS8Uint, 4},
    {Format::D24_UNORM, eX8D24UnormPack32, 4},
    {Format::D16_UNORM, eD16Unorm, 2},
    {Format::DXT1, eBc1RgbaUnormBlock, 8},
    {Format::DXT1_SRGB, eBc1RgbaSrgbBlock, 8},
    {Format::DXT3, eBc2UnormBlock, 16},
    {Format::DXT3_SRGB, eBc2SrgbBlock, 16},
    {Format::DXT5, eBc3UnormBlock, 16},
    {Format::DXT5_SRGB, eBc3SrgbBlock, 16},
    {Format::BC4_UNORM, eBc4UnormBlock, 8},
    {Format::BC4_SNORM, eBc4SnormBlock, 8},
    {Format::BC5_UNORM, eBc5UnormBlock, 16},
    {Format::BC5_SNORM, eBc5SnormBlock, 16},
    {Format::BC6H_FLOAT, eBc6HSfloatBlock, 16},
    {Format::BC6H_UFLOAT, eBc6HUfloatBlock, 16},
    {Format::BC7_UNORM, eBc7UnormBlock, 16},
    {Format::BC7_UNORM_SRGB, eBc7SrgbBlock, 16},
}};
// GetRow indexes by type, so each row must sit at its type's value. Comparing addresses also
// catches a missing row: a slot without an initialiser has type 0 and points to the first row
// instead of itself.
static_assert(std::ranges::all_of(kFormats, [](const FormatRow& row) {
  return &row == &kFormats[static_cast<size_t>(row.type)];
}));

constexpr uint32_t kMaxDepth24 = 0xFFFFFF;

// A value outside the table gets row 0, Undefined, with a host size of 0.
const FormatRow& GetRow(Format::Type type) {
  const auto index = static_cast<size_t>(type);
  return kFormats[index < kFormats.size() ? index : 0];
}

bool IsDepth24(Format::Type type) { return type == Format::D24_UNORM_S8_UINT || type == Format::D24_UNORM; }
// Looks at the format chosen for the device, not the type asked for. Together with IsDepth24 it
// tells that a 24-bit depth became a float and its words need converting.
bool HoldsFloatDepth(const TextureFormat& format) {
  return format.format == eD32Sfloat || format.format == eD32SfloatS8Uint;
}

vk::ImageAspectFlags GetAspects(vk::Format format) {
  using Aspect = vk::ImageAspectFlagBits;
  switch (format) {
    case eD32SfloatS8Uint:
    case eD24UnormS8Uint: return Aspect::eDepth | Aspect::eStencil;
    case eD32Sfloat:
    case eX8D24UnormPack32:
    case eD16Unorm: return Aspect::eDepth;
    default: return Aspect::eColor;
  }
}

// Works on a copy of the row, so the table keeps the narrow sizes. A linear type is widened along
// with its sRGB twin because a view can only reinterpret texels of equal size: where eR8Srgb
// cannot be sampled, R8_UNORM with allowSRGBViews becomes eR8G8B8A8Unorm at 4 bytes, which a
// four-channel sRGB view can share.
FormatRow WidenForSRGB(const Device& device, FormatRow row, bool allowSRGBViews) {
  const bool isSRGB = row.type == Format::R8_UNORM_SRGB || row.type == Format::R8G8_UNORM_SRGB;
  const bool isTwin = row.type == Format::R8_UNORM || row.type == Format::R8G8_UNORM;
  if (!isSRGB && !(isTwin && allowSRGBViews)) return row;
  if (device.GetFormatFeatures(row.hostSize == 1 ? eR8Srgb : eR8G8Srgb) & vk::FormatFeatureFlagBits::eSampledImage)
    return row;
  row.format = isSRGB ? eR8G8B8A8Srgb : eR8G8B8A8Unorm;
  row.deviceSize = sizeof(uint32_t);
  return row;
}

template <class Convert>
void ConvertWords(const std::byte* source, std::byte* destination, size_t count, Convert convert) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t word;
    std::memcpy(&word, source + i * sizeof word, sizeof word);
    word = convert(word);
    std::memcpy(destination + i * sizeof word, &word, sizeof word);
  }
}

/// Copies elements, cutting them short or filling them up from `padding`.
void Repack(const std::byte* source, size_t sourceSize, std::byte* destination, size_t destinationSize, size_t count,
            uint32_t padding = 0) {
  if (sourceSize == destinationSize) {
    std::memcpy(destination, source, count * sourceSize);
    return;
  }
  const size_t common = std::min(sourceSize, destinationSize);
  for (size_t i = 0; i < count; ++i, source += sourceSize, destination += destinationSize) {
    std::memcpy(destination, source, common);
    // For a smaller destination the length is 0 and the rest of the element is skipped. For a
    // larger one the gap must not exceed the 4 bytes of `padding`; the widest in the table is from
    // 12 to 16.
    std::memcpy(destination + common, &padding, destinationSize - common);
  }
}

}  // namespace

TextureFormat ChooseTextureFormat(const Device& device, Format::Type type, bool allowSRGBViews) {
  const FormatRow row = WidenForSRGB(device, GetRow(type), allowSRGBViews);
  if (row.format == eUndefined) return {};
  TextureFormat format = {.type = type,
                          .format = row.format,
                          .aspects = GetAspects(row.format),
                          .kind = row.kind,
                          .elementSize = row.deviceSize,
                          .features = device.GetFormatFeatures(row.format)};

  // Only the format and its features change here. The replacements have the same aspects as the
  // formats they stand in for, and a copy of their depth also takes 4 bytes.
  if (IsDepth24(type) && !format.Supports(vk::FormatFeatureFlagBits::eDepthStencilAttachment)) {
    format.format = type == Format::D24_UNORM ? eD32Sfloat : eD32SfloatS8Uint;
    format.features = device.GetFormatFeatures(format.format);
  }
  if (!format.Supports(vk::FormatFeatureFlagBits::eSampledImage | vk::FormatFeatureFlagBits::eTransferDst)) return {};

  using Swizzle = vk::ComponentSwizzle;
  // A widened format has a channel that the type lacks, so alpha reads as one whatever is stored
  // there. A device size below the host's does not count as widening.
  format.components = {Swizzle::eR, Swizzle::eG, Swizzle::eB,
                       row.deviceSize > row.hostSize ? Swizzle::eOne : Swizzle::eA};
  if (type == Format::A8_UNORM) format.components = {Swizzle::eZero, Swizzle::eZero, Swizzle::eZero, Swizzle::eR};
  return format;
}

uint32_t GetHostElementSize(Format::Type type) { return GetRow(type).hostSize; }

// The smaller size wins, so a read back drops the channel that widening added (12 of 16 bytes for
// R32G32B32_FLOAT) and leaves out stencil (4 of 8 for D32_FLOAT_S8X24_UINT).
uint32_t GetReadBackElementSize(Format::Type type) { return std::min(GetRow(type).hostSize, GetRow(type).deviceSize); }

void ConvertForUpload(const TextureFormat& format, const std::byte* source, std::byte* destination, size_t count) {
  if (IsDepth24(format.type) && HoldsFloatDepth(format)) {
    ConvertWords(source, destination, count, [](uint32_t depth) {
      // The top byte is masked off and the rest scaled to 0..1, so 0xFFFFFF gives exactly 1. A
      // float holds every 24-bit integer exactly; only the division rounds.
      return std::bit_cast<uint32_t>(static_cast<float>(depth & kMaxDepth24) / kMaxDepth24);
    });
    return;
  }
  // The channels that the host lacks become zero, and alpha one.
  const uint32_t hostSize = GetHostElementSize(format.type);
  // Serves the 12-byte types, whose missing channel is a whole 32-bit word.
  uint32_t padding = format.kind == Float ? std::bit_cast<uint32_t>(1.0f) : 1;
  // With byte-sized channels, 255 must land in the last byte that Repack takes from the start of
  // the word. A host size of 1 shifts by 16, giving the bytes 00 00 FF for green, blue and alpha;
  // a host size of 3 shifts by 0, giving FF alone. This counts on little-endian words.
  if (hostSize < sizeof padding) padding = UINT8_MAX << CHAR_BIT * (sizeof padding - 1 - hostSize);
  Repack(source, hostSize, destination, format.elementSize, count, padding);
}

void ConvertForReadBack(const TextureFormat& format, const std::byte* source, std::byte* destination, size_t count) {
  if (!IsDepth24(format.type)) {
    Repack(source, format.elementSize, destination, GetReadBackElementSize(format.type), count);
  } else if (HoldsFloatDepth(format)) {
    ConvertWords(source, destination, count, [](uint32_t depth) {
      // A double holds the product of the two 24-bit significands exactly, so lround is the only
      // rounding step: a depth of 0.5 gives 8388607.5 and then 8388608. Depths within 0..1 stay
      // within 24 bits.
      return static_cast<uint32_t>(std::lround(double{std::bit_cast<float>(depth)} * kMaxDepth24));
    });
  } else {
    // Vulkan leaves the top 8 bits of a copied 24-bit depth undefined, so they are cleared.
    ConvertWords(source, destination, count, [](uint32_t depth) { return depth & kMaxDepth24; });
  }
}

// Vulkan wants the format's numeric type to match the shader input's, so an integer input gets the
// plain integer format even where the attribute is normalised. 32-bit integer attributes offer
// nothing to float inputs.
vk::Format ToVertexFormat(vAttribFormat::Type format, NumericKind input) {
  // By attribute format, then by the kind of the input.
  static constexpr std::array<std::array<vk::Format, 4>, vAttribFormat::kCount> kVertexFormats = {{
      {eR32Sfloat},
      {eR32G32Sfloat},
      {eR32G32B32Sfloat},
      {eR32G32B32A32Sfloat},
      {eR16Sfloat},
      {eR16G16Sfloat},
      {eR16G16B16A16Sfloat},
      {eUndefined, eUndefined, eUndefined, eR64Sfloat},
      {eUndefined, eUndefined, eUndefined, eR64G64Sfloat},
      {eUndefined, eUndefined, eUndefined, eR64G64B64Sfloat},
      {eUndefined, eUndefined, eUndefined, eR64G64B64A64Sfloat},
      {eR8G8B8A8Sscaled, eR8G8B8A8Sint, eR8G8B8A8Uint},
      {eR8G8B8A8Snorm, eR8G8B8A8Sint, eR8G8B8A8Uint},
      {eR8G8B8A8Uscaled, eR8G8B8A8Sint, eR8G8B8A8Uint},
      {eR8G8B8A8Unorm, eR8G8B8A8Sint, eR8G8B8A8Uint},
      {eR16G16Sscaled, eR16G16Sint, eR16G16Uint},
      {eR16G16B16A16Sscaled, eR16G16B16A16Sint, eR16G16B16A16Uint},
      {eR16G16Snorm, eR16G16Sint, eR16G16Uint},
      {eR16G16B16A16Snorm, eR16G16B16A16Sint, eR16G16B16A16Uint},
      {eR16G16Uscaled, eR16G16Sint, eR16G16Uint},
      {eR16G16B16A16Uscaled, eR16G16B16A16Sint, eR16G16B16A16Uint},
      {eR16G16Unorm, eR16G16Sint, eR16G16Uint},
      {eR16G16B16A16Unorm, eR16G16B16A16Sint, eR16G16B16A16Uint},
      {eUndefined, eR32Sint, eR32Uint},
      {eUndefined, eR32G32Sint, eR32G32Uint},
      {eUndefined, eR32G32B32Sint, eR32G32B32Uint},
      {eUndefined, eR32G32B32A32Sint, eR32G32B32A32Uint},
      {eUndefined, eR32Sint, eR32Uint},
      {eUndefined, eR32G32Sint, eR32G32Uint},
      {eUndefined, eR32G32B32Sint, eR32G32B32Uint},
      {eUndefined, eR32G32B32A32Sint, eR32G32B32A32Uint},
  }};
  const auto index = static_cast<size_t>(format);
  // Rows may stop early, as entries left out are zero, which is eUndefined. The second index
  // relies on the order of NumericKind and is not checked, so `input` must be one of its four
  // values.
  return index < kVertexFormats.size() ? kVertexFormats[index][static_cast<size_t>(input)] : eUndefined;
}

}  // namespace gfx
