#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/vRuntimeShader.h"
#include "graphics/vBlendState.h"
#include "graphics/vDepthStencilState.h"
#include "graphics/vRasterizerState.h"
#include "graphics/vSampler.h"
#include "graphics/vShader.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vString.h"

class vPassParameters;
class vShaderOptions;

/// What tells the permutations of one pass apart.
struct vPermutationKey {
  struct VRENDER_API Hash {
    size_t operator()(const vPermutationKey& key) const;
  };

  bool operator==(const vPermutationKey&) const = default;

  handletd<vShaderOptions> shaderOptions;
  handletd<vPassParameters> passParameters;
  std::vector<vHitGroupShaders> hitGroups;
};

/// A sampler state of an effect. A name that the effect lacks gives index 0 and no sampler.
struct vTextureSampler {
  uint32_t samplerIndex = 0;
  handletd<vSampler> sampler;
};

/// One pass of a technique, with the permutations built for it so far; also known as `vEffect::RuntimePass`.
/// Its effect owns it and its states; it dies when the effect is reloaded or destroyed.
struct vRuntimePass {
  vRuntimePass() = default;
  vRuntimePass(vRuntimePass&&) = default;  // rules out the copy that containers would otherwise try
  vRuntimePass& operator=(vRuntimePass&&) = default;

  std::unordered_map<vPermutationKey, std::unique_ptr<vRuntimeShader>, vPermutationKey::Hash> permutations;
  handletd<vRasterizerState> rasterizerState;  ///< This and the next two are 0 when the pass names no such state.
  handletd<vDepthStencilState> depthStencilState;
  handletd<vBlendState> blendState;
  ZUN::vString techniqueName;
  ZUN::vString passName;
  EPipelineType pipelineType = EPipelineType::Graphics;
  bool isRayTracing = false;
  std::map<std::string, vTextureSampler, std::less<>> textureSamplers;  ///< By texture name.
};
