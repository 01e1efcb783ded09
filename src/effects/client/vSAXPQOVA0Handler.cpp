/*
 * Reads version 0's configuration on construction and decides by base name whether a file may be
 * read: a broken configuration admits none, an empty list admits every one.
 */
#include "effects/client/vSAXPQOVA0Handler.h"

#include <algorithm>

#include "effects/BaseName.h"
#include "effects/client/ClientConfig.h"

vSAXPQOVA0Handler::vSAXPQOVA0Handler(const vEffectDesc* baseDesc) : vSAXPQOVAHandler(baseDesc) { PQOVA0Config::Get(); }

bool vSAXPQOVA0Handler::IsWhiteListed(const char* path) const {
  const PQOVA0Config& config = PQOVA0Config::Get();
  const std::vector<std::string>& names = config.whiteListedEffects;
  return config.state != ConfigState::Broken && (names.empty() || std::ranges::find(names, GetBaseName(path)) != names.end());
}
