/*
 * Turns texture formats into names and registers the names for the way back. One table feeds all
 * the lookups, so a format added there reaches each of them. They differ on a format without a
 * name: TextureFormatName gives "Unknown", and GetStringFromEnum gives an empty string.
 */
#include "core/vTextureFormatNames.h"

const std::map<vTextureFormat::Type, std::string>& GetTextureFormatMaps() {
// A format is named as it is spelt. The sRGB formats of fewer than four channels have no name.
#define NAMED(format) \
  { vTextureFormat::format, #format }
  // clang-format off
  static const std::map<vTextureFormat::Type, std::string> s_names = {
      NAMED(Undefined), NAMED(A8_UNORM), NAMED(R8_UNORM), NAMED(R8G8_UNORM), NAMED(R8G8B8_UNORM),
      NAMED(R8G8B8A8_UNORM), NAMED(B8G8R8_UNORM), NAMED(B8G8R8A8_UNORM), NAMED(R8_UINT), NAMED(R8G8_UINT),
      NAMED(R8G8B8A8_UINT), NAMED(R8G8B8A8_UNORM_SRGB), NAMED(R16_UNORM), NAMED(R16G16_UNORM),
      NAMED(R16G16B16A16_UNORM), NAMED(R16_SNORM), NAMED(R16G16_SNORM), NAMED(R16G16B16A16_SNORM), NAMED(R16_FLOAT),
      NAMED(R16G16_FLOAT), NAMED(R16G16B16A16_FLOAT), NAMED(R16_INT), NAMED(R16G16_INT), NAMED(R16G16B16A16_INT),
      NAMED(R16_UINT), NAMED(R16G16_UINT), NAMED(R16G16B16A16_UINT), NAMED(R32_FLOAT), NAMED(R32G32_FLOAT),
      NAMED(R32G32B32_FLOAT), NAMED(R32G32B32A32_FLOAT), NAMED(R32_INT), NAMED(R32G32_INT), NAMED(R32G32B32_INT),
      NAMED(R32G32B32A32_INT), NAMED(R32_UINT), NAMED(R32G32_UINT), NAMED(R32G32B32_UINT), NAMED(R32G32B32A32_UINT),
      NAMED(R10G10B10A2_UNORM), NAMED(R10G10B10_A2_UINT), NAMED(R11G11B10_FLOAT), NAMED(R9G9B9E5),
      NAMED(D32_FLOAT_S8X24_UINT), NAMED(D32_FLOAT), NAMED(D24_UNORM_S8_UINT), NAMED(D24_UNORM), NAMED(D16_UNORM),
      NAMED(DXT1), NAMED(DXT1_SRGB), NAMED(DXT3), NAMED(DXT3_SRGB), NAMED(DXT5), NAMED(DXT5_SRGB), NAMED(BC4_UNORM),
      NAMED(BC4_SNORM), NAMED(BC5_UNORM), NAMED(BC5_SNORM), NAMED(BC6H_FLOAT), NAMED(BC6H_UFLOAT), NAMED(BC7_UNORM),
      NAMED(BC7_UNORM_SRGB),
  };
  // clang-format on
#undef NAMED
  // The table is built on the first call, which C++ guards against concurrent callers, and is
  // const from then on.
  return s_names;
}

const char* TextureFormatName(vTextureFormat::Type format) {
  const auto entry = GetTextureFormatMaps().find(format);
  // The pointer leads into the table, so callers may keep it while the program runs and must not
  // free it.
  return entry != GetTextureFormatMaps().end() ? entry->second.c_str() : "Unknown";
}

void ZUN::GetStringFromEnum(std::string& name, vTextureFormat::Type format) {
  // Checked first, or the "Unknown" of TextureFormatName would pass for a real name.
  name = GetTextureFormatMaps().contains(format) ? TextureFormatName(format) : "";
}

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vTextureFormat::Type>& names) {
  // Inverts the table, from name to format; a format missing from the table cannot be found by
  // name.
  for (const auto& [format, name] : GetTextureFormatMaps()) names[name] = format;
}
