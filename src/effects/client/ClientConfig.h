#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

// The rules for client effects. Each configuration is a "Config" resource that is read once per process, on first use.
// One that exists but cannot be read is logged, and refuses every effect it governs. An absent "PQOVA0Config"
// restricts nothing, but without "PQOVA1Config" no shader could be checked, so every version 1 effect is refused.

/// Whether a configuration could be read.
enum class ConfigState { Missing, Read, Broken };

/// "PQOVA0Config".
struct PQOVA0Config {
  static const PQOVA0Config& Get();

  ConfigState state = ConfigState::Missing;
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

  /// Why no version 1 effect can be read, or null when they can.
  const char* GetRefusal() const;

  ConfigState state = ConfigState::Missing;
  std::vector<std::string> blacklistedWords;
  CharacterSet macroNameCharacters;
  CharacterSet macroContentCharacters;
  std::array<std::vector<OptionTrigger>, kEntryStageCount> optionTriggers;
};

/// Reads both again, as the next process would. For tests, while no effect is being read.
void ReloadClientConfigs();
