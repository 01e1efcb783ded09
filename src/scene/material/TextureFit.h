#pragma once

#include <string>

#include "effects/vEffectDesc.h"
#include "graphics/vTexture.h"
#include "kernel/vHandle.h"

class vShaderOptions;

/// Why a texture given to a material would not be drawn as given: no declaration of its sampler holds under the
/// material's options, or the texture is of another kind than the sampler that holds. Empty when it fits. Read time
/// only; the options of a pass that draws the material are not known then, and may still bring the sampler in.
std::string DescribeTextureMisfit(const vEffectTextureDesc& sampler, const vTexture::ResourceDesc& texture,
                                  handletd<vShaderOptions> options);
