/*
 * Builds Vulkan samplers on demand. Creating a sampler handle only stores the description; Get
 * makes the variant for a given pair of comparison and filterability when it is first asked for,
 * and returns that same one from then on. Settings that the device cannot take are clamped to its
 * limits or replaced by a near equivalent.
 */
#include "graphics/vulkan/resources/Sampler.h"

#include <algorithm>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

vk::SamplerAddressMode ToAddressMode(vSampler::Wrap wrap, const Device& device) {
  using enum vk::SamplerAddressMode;
  // Indexed by the value of `wrap`, so the order has to follow that enumeration. A value past the
  // end takes the last entry.
  constexpr std::array kModes = {eRepeat, eClampToEdge, eClampToBorder, eMirroredRepeat, eMirrorClampToEdge};
  const vk::SamplerAddressMode mode = kModes[std::min(static_cast<size_t>(wrap), kModes.size() - 1)];
  return mode == eMirrorClampToEdge && !device.GetFeatures().vulkan12.samplerMirrorClampToEdge ? eMirroredRepeat : mode;
}

/// The border that every device has, and whether it is exactly `color`.
std::pair<vk::BorderColor, bool> FindNearestBorder(const std::array<float, 4>& color) {
  using Color = std::array<float, 4>;
  const auto [red, green, blue, alpha] = color;
  // A low alpha decides alone, whatever the colour: {1, 1, 1, 0.2} becomes transparent black. With
  // alpha 1, {0.2, 0.9, 0.1} has a mean of 0.4 and becomes opaque black. Neither is exact.
  if (alpha < 0.5f) return {vk::BorderColor::eFloatTransparentBlack, color == Color{0, 0, 0, 0}};
  if ((red + green + blue) / 3 < 0.5f) return {vk::BorderColor::eFloatOpaqueBlack, color == Color{0, 0, 0, 1}};
  return {vk::BorderColor::eFloatOpaqueWhite, color == Color{1, 1, 1, 1}};
}

void SetFilters(vk::SamplerCreateInfo& info, const vSampler::Desc& desc, const Device& device, bool filterable) {
  // Vulkan does not allow linear filtering of a format without support for it, so an unfilterable
  // texture turns all three filters to nearest.
  const auto isLinear = [&](vSampler::Filter filter) { return filterable && filter == vSampler::Filter::Linear; };
  info.magFilter = isLinear(desc.magFilter) ? vk::Filter::eLinear : vk::Filter::eNearest;
  info.minFilter = isLinear(desc.minFilter) ? vk::Filter::eLinear : vk::Filter::eNearest;
  info.mipmapMode = isLinear(desc.mipFilter) ? vk::SamplerMipmapMode::eLinear : vk::SamplerMipmapMode::eNearest;

  const vk::PhysicalDeviceLimits& limits = device.GetLimits();
  info.mipLodBias = std::clamp(desc.lodBias, -limits.maxSamplerLodBias, limits.maxSamplerLodBias);
  if (desc.mipFilter == vSampler::Filter::None) {
    // Rounds to level 0, yet still tells minification from magnification.
    info.maxLod = 0.25f;
  } else {
    info.minLod = desc.minLod;
    // Vulkan requires that the maximum is not below the minimum: a range from 4 to 2 becomes 4 to
    // 4.
    info.maxLod = std::max(desc.minLod, desc.maxLod);
  }
  info.anisotropyEnable = filterable && desc.maxAnisotropy > 1 && device.GetFeatures().core.samplerAnisotropy;
  info.maxAnisotropy = std::clamp(static_cast<float>(desc.maxAnisotropy), 1.0f, limits.maxSamplerAnisotropy);
}

}  // namespace

vk::CompareOp ToVulkan(vCompareFunc function) {
  using enum vk::CompareOp;
  // Indexed by the value of `function`, so the order has to follow that enumeration.
  constexpr std::array kOps = {eNever, eEqual, eNotEqual, eLess, eLessOrEqual, eGreater, eGreaterOrEqual, eAlways};
  return kOps[std::min(static_cast<size_t>(function), kOps.size() - 1)];
}

vk::Sampler Sampler::Get(const Device& device, bool compare, bool filterable) {
  // If creation fails, the slot stays empty and the next call tries again.
  vk::UniqueSampler& sampler = m_variants[compare][filterable];
  if (sampler) return *sampler;

  vk::SamplerCreateInfo info;
  SetFilters(info, m_desc, device, filterable);
  info.addressModeU = ToAddressMode(m_desc.wrapU, device);
  info.addressModeV = ToAddressMode(m_desc.wrapV, device);
  info.addressModeW = ToAddressMode(m_desc.wrapW, device);
  info.compareEnable = compare;
  // A shader may compare even though the description sets no comparison; less-or-equal then stands
  // in.
  info.compareOp =
      ToVulkan(m_desc.compareMode == vSampler::CompareMode::None ? vCompareFunc::LessEqual : m_desc.compareFunc);

  const auto [border, isExact] = FindNearestBorder(m_desc.borderColor);
  // Declared outside the condition because `info` may point to it until the sampler is created.
  const vk::SamplerCustomBorderColorCreateInfoEXT customBorder(vk::ClearColorValue(m_desc.borderColor));
  info.borderColor = border;
  // The structure names no format, which Vulkan permits only with this feature. Without it, the
  // nearest fixed border stays.
  if (!isExact && device.GetFeatures().customBorderColor.customBorderColorWithoutFormat) {
    info.setBorderColor(vk::BorderColor::eFloatCustomEXT).setPNext(&customBorder);
  }

  sampler = Checked(device->createSamplerUnique(info), "create a sampler");
  return *sampler;
}

}  // namespace gfx

void vGraphicsCore::CreateSampler(vxResourceBatch*, const vSampler::Desc& desc, handletd<vSampler>* out) {
  gfx::CreateObject(out, [&](gfx::Backend& backend) { return backend.samplers.Add(gfx::Sampler(desc)); });
}

void vGraphicsCore::DeleteSampler(vxResourceBatch*, handletd<vSampler> sampler) {
  gfx::DeleteObject(&gfx::Backend::samplers, sampler);
}
