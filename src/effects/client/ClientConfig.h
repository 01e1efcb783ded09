#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

// The rules for client effects. Each configuration is a "Config" resource that is read once per process, on first use.
// An absent one restricts nothing; one that exists but cannot be read is logged, and refuses every effect it governs.

/// "PQOVA0Config".
struct PQOVA0Config {
  static const PQOVA0Config& Get();

  bool isBroken = false;
  std::vector<std::string> whiteListedEffects;  ///< Empty allows every effect.
};

/// "PQOVA1Config".
struct PQOVA1Config {
  /// A shader that names the function `trigger` gets the define `option`.
  struct OptionTrigger {
    std::string option;
    std::string trigger;
  };

  /// The stages that have entry points.
  enum EntryStage : size_t { kVertex, kGeometry, kFragment, kEntryStageCount };

  /// Indexed by a character's unsigned value.
  using CharacterSet = std::bitset<256>;

  static const PQOVA1Config& Get();

  bool isBroken = false;
  std::vector<std::string> blacklistedWords;
  CharacterSet macroNameCharacters;
  CharacterSet macroContentCharacters;
  std::array<std::vector<OptionTrigger>, kEntryStageCount> optionTriggers;
};

/// Reads both again, as the next process would. For tests, while no effect is being read.
void ReloadClientConfigs();
