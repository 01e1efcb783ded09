/*
 * Formats, parses and orders the keys of cached shader programs. A key joins the tagged text of
 * three names with handles to the options and pass parameters and a list of hit groups, and Less
 * compares all of these.
 */
#include "shaders/cache/vShaderCacheKey.h"

#include <tuple>

#include "kernel/Fnv1a.h"
#include "shaders/Text.h"

namespace {

constexpr std::string_view kEffectTag = "E:";
constexpr std::string_view kTechniqueTag = "T:";
constexpr std::string_view kPassTag = "P:";
// Parse skips every tag by this length, so the three must stay equally long.
constexpr size_t kTagLength = 2;
constexpr std::string_view kEffectSeparator = ":";

}  // namespace

std::string vShaderCacheKey::FormatText(const Names& names) {
  return JoinText(kEffectTag, names.effect, kTechniqueTag, names.technique, kPassTag, names.pass);
}

std::string vShaderCacheKey::FormatHitGroupText(std::string_view pipelineEffect, const Names& names) {
  // The joined string is a temporary, but it lives until FormatText has copied it into the result.
  return FormatText({JoinText(pipelineEffect, kEffectSeparator, names.effect), names.technique, names.pass});
}

bool vShaderCacheKey::Names::IsOfHitGroup() const { return effect.find(kEffectSeparator) != effect.npos; }

// Expects the effect tag at position 0. In "E:skyT:mainP:p0" the tags are at 0, 5 and 11, so the
// effect has 5 - 2 = 3 characters and the technique 11 - 5 - 2 = 4.
std::optional<vShaderCacheKey::Names> vShaderCacheKey::Parse(std::string_view text) {
  const size_t effect = text.find(kEffectTag);
  const size_t technique = text.find(kTechniqueTag);
  const size_t pass = text.find(kPassTag);
  if (effect == text.npos || technique == text.npos || pass == text.npos) return std::nullopt;
  return Names{text.substr(effect + kTagLength, technique - kTagLength),
               text.substr(technique + kTagLength, pass - technique - kTagLength), text.substr(pass + kTagLength)};
}

vShaderCacheKey::vShaderCacheKey(std::string text, handletd<vShaderOptions> options,
                                 handletd<vPassParameters> passParameters, std::span<const vHitGroupShaders> hitGroups)
    : m_text(std::move(text)),
      m_options(options),
      m_passParameters(passParameters),
      m_hitGroups(hitGroups.begin(), hitGroups.end()),
      m_hitGroupHash(ZUN::Fnv1a(0, hitGroups)) {}

bool vShaderCacheKey::Less::operator()(const vShaderCacheKey& a, const vShaderCacheKey& b) const {
  // The lists themselves come last: they decide only where their hashes collide.
  const auto rank = [](const vShaderCacheKey& key) {
    // Handles and hash go first, so the strings are compared only when those are equal.
    return std::tie(key.m_options, key.m_passParameters, key.m_hitGroupHash, key.m_text, key.m_hitGroups);
  };
  return rank(a) < rank(b);
}
