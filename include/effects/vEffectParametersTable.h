#pragma once

#include <cstdint>

#include "effects/vConstantBufferDesc.h"
#include "effects/vEffectParameter.h"
#include "kernel/vHash.h"

/// Where a material keeps each parameter of an effect, by the hash of its name; also known as
/// `vEffect::ParametersTable`.
struct vEffectParametersTable {
  struct ParameterEntry {
    uint32_t constantBuffer = 0;  ///< Counts only the effect's buffers that are not automatic.
    vConstantBufferDesc::UserParameterInfo info;
  };

  struct ResourceEntry {
    vEffectParameter::Type type = vEffectParameter::Type::Texture;
    uint32_t index = 0;  ///< Position in the effect description's list of this kind, and in a material's slots.
    vEffectParameter::SecondaryType secondaryType = vEffectParameter::SecondaryType::Value;  ///< Of textures only.
  };
  using ResourceTable = ZUN::vHash<uint32_t, ResourceEntry>;

  ZUN::vHash<uint32_t, ParameterEntry> parameters;
  ResourceTable resources;
};
