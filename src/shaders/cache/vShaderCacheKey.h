#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/vShader.h"
#include "kernel/vHandle.h"

class vPassParameters;
class vShaderOptions;

/// What tells one cached program from another.
class vShaderCacheKey {
 public:
  struct Names {
    std::string_view effect;
    std::string_view technique;
    std::string_view pass;

    /// Whether `effect` is the pair of names that `FormatHitGroupText` writes.
    bool IsOfHitGroup() const;
  };

  struct Less {
    bool operator()(const vShaderCacheKey& a, const vShaderCacheKey& b) const;
  };

  /// "E:effectT:techniqueP:pass", which is also how the cache file names a permutation.
  static std::string FormatText(const Names& names);
  /// Hit shaders depend on the effect whose rays they meet too: "E:pipelineEffect:effectT:techniqueP:pass".
  static std::string FormatHitGroupText(std::string_view pipelineEffect, const Names& names);
  /// The inverse, as views into `text`. Nothing when one of the three tags is missing.
  static std::optional<Names> Parse(std::string_view text);

  vShaderCacheKey(std::string text, handletd<vShaderOptions> options, handletd<vPassParameters> passParameters,
                  std::span<const vHitGroupShaders> hitGroups = {});

  const std::string& GetText() const { return m_text; }
  handletd<vShaderOptions> GetOptions() const { return m_options; }

 private:
  std::string m_text;
  handletd<vShaderOptions> m_options;
  handletd<vPassParameters> m_passParameters;
  std::vector<vHitGroupShaders> m_hitGroups;
  uint32_t m_hitGroupHash;
};
