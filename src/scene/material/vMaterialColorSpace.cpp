#include <optional>

#include "BackendQueries.h"
#include "graphics/vTextureUtils.h"
#include "scene/vMaterial.h"

namespace {

struct Twins {
  vTextureFormat::Type linear;
  vTextureFormat::Type gamma;
};

constexpr Twins kTwins[] = {
    {vTextureFormat::R8_UNORM, vTextureFormat::R8_UNORM_SRGB},
    {vTextureFormat::R8G8_UNORM, vTextureFormat::R8G8_UNORM_SRGB},
    {vTextureFormat::R8G8B8_UNORM, vTextureFormat::R8G8B8_UNORM_SRGB},
    {vTextureFormat::R8G8B8A8_UNORM, vTextureFormat::R8G8B8A8_UNORM_SRGB},
    {vTextureFormat::DXT1, vTextureFormat::DXT1_SRGB},
    {vTextureFormat::DXT3, vTextureFormat::DXT3_SRGB},
    {vTextureFormat::DXT5, vTextureFormat::DXT5_SRGB},
    {vTextureFormat::BC7_UNORM, vTextureFormat::BC7_UNORM_SRGB},
};

/// The format that a texture must be seen in, if that is not its own.
std::optional<vTextureFormat::Type> FindTwin(vTextureFormat::Type format, bool isColor) {
  for (const auto& [linear, gamma] : kTwins) {
    if (format == (isColor ? linear : gamma)) return isColor ? gamma : linear;
  }
  return std::nullopt;
}

/// A view of all of the texture.
vTexture::ResourceDesc DescribeView(const vTextureResource& texture, vTextureFormat::Type format) {
  vTexture::ResourceDesc view = texture.GetDesc();
  view.format = format;
  view.storage = false;  // shaders cannot write sRGB
  view.sparse = false;
  view.interop = false;
  view.interopTexture = {};
  view.isView = true;
  view.viewedTexture = texture.GetTexHandle();
  view.firstMip = 0;
  view.firstSlice = 0;
  view.mipCount = vTextureUtils::GetMipCount(texture.GetDesc());
  view.sliceCount = vTextureUtils::GetSliceCount(texture.GetDesc());
  return view;
}

}  // namespace

/// Colour textures are sampled through an sRGB format, which decodes them, and value textures never are.
vTextureResource* vMaterial::_HandleEffectColorSpace(SecondaryType secondaryType, vTextureResource* texture) {
  if (!texture || !IsFeatureSupported(vCapabilitiesManager::Feature::TextureViews)) return texture;

  const auto twin = FindTwin(texture->GetDesc().format, secondaryType == SecondaryType::Color);
  if (!twin) return texture;
  if (!texture->GetAlias()) texture->SetAlias(vTextureResource::CreateInstance(DescribeView(*texture, *twin)));
  return texture->GetAlias() ? texture->GetAlias() : texture;
}
