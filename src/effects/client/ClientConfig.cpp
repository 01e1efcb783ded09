/*
 * Reads the two configurations for client effects from JSON resources and keeps one copy of each
 * for the process. ReadConfiguration finds and checks the file and settles the state, the two
 * readers fill their structures from the document, and Kept holds what they return for the Get
 * methods. The state, not the content of the lists, tells whether a configuration could be used.
 */
#include "effects/client/ClientConfig.h"

#include "core/vResourceManager.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"

namespace {

using Json = ZUN::vJSONParser;

/// Leaves the document empty when there is no such resource. Broken when the file is there but cannot be trusted:
/// a list of restrictions that has the wrong type would otherwise read as no restriction.
ConfigState ReadConfiguration(const char* name, const char* restrictionsKey, Json& json,
                              std::vector<std::string>& restrictions) {
  ZUN::vString path;
  const vResourceManager* const resources = vResourceManager::GetInstance();
  // Having no resource manager counts as a missing file, and nothing is logged here for either.
  if (!resources || Failed(resources->FindResourceW("Config", name, path))) return ConfigState::Missing;

  // A document without the restrictions key is accepted, with no restrictions; a key that holds
  // something other than a list of strings makes the configuration Broken.
  if (Failed(json.ReadFile(path.GetString())) || json.GetType(Json::kRoot) != Json::Type::Object ||
      (json.GetValueForKey(Json::kRoot, restrictionsKey) != Json::kNone &&
       Failed(json.ReadStringArray(Json::kRoot, restrictionsKey, restrictions)))) {
    ZUN::LogQova(ZUN::kLogError,
                 "The configuration %s cannot be read, so the client effects that it governs are refused",
                 path.GetString());
    return ConfigState::Broken;
  }
  std::erase(restrictions, "");
  return ConfigState::Read;
}

PQOVA1Config::CharacterSet ReadCharacters(const Json& json, const char* key) {
  std::string_view characters;
  json.ReadString(Json::kRoot, key, characters);
  PQOVA1Config::CharacterSet set;
  // A plain char may be negative, which would turn into an index far beyond the 256 bits and make
  // set throw.
  for (const char character : characters) set.set(static_cast<unsigned char>(character));
  return set;
}

std::vector<PQOVA1Config::OptionTrigger> ReadTriggers(const Json& json, const char* key) {
  std::vector<PQOVA1Config::OptionTrigger> triggers;
  for (const uint32_t element : json.GetElements(Json::kRoot, key)) {
    PQOVA1Config::OptionTrigger& entry = triggers.emplace_back();
    json.ReadString(element, "option", entry.option);
    json.ReadString(element, "trigger", entry.trigger);
  }
  return triggers;
}

PQOVA0Config ReadPQOVA0Config() {
  PQOVA0Config config;
  Json json;
  config.state = ReadConfiguration("PQOVA0Config", "WhiteListedEffects", json, config.whiteListedEffects);
  return config;
}

PQOVA1Config ReadPQOVA1Config() {
  PQOVA1Config config;
  Json json;
  config.state = ReadConfiguration("PQOVA1Config", "BlacklistedWords", json, config.blacklistedWords);
  // The state must be set first, as GetRefusal chooses its text by it. A Broken file has already
  // been logged by ReadConfiguration.
  if (config.state == ConfigState::Missing) ZUN::LogQova(ZUN::kLogError, "%s", config.GetRefusal());
  // These reads run whatever the state is, so a caller must ask GetRefusal before it relies on the
  // sets and triggers.
  config.macroNameCharacters = ReadCharacters(json, "MacroNameCharacters");
  config.macroContentCharacters = ReadCharacters(json, "MacroContentCharacters");
  config.optionTriggers[PQOVA1Config::kVertex] = ReadTriggers(json, "VertexOptionTriggers");
  config.optionTriggers[PQOVA1Config::kGeometry] = ReadTriggers(json, "GeometryOptionTriggers");
  config.optionTriggers[PQOVA1Config::kFragment] = ReadTriggers(json, "FragmentOptionTriggers");
  return config;
}

/// What `read` gave when it was first needed.
template <auto read>
auto& Kept() {
  // Each reader passed as `read` has a static of its own. The reference is not const, so that
  // ReloadClientConfigs can assign through it.
  static auto s_config = read();
  return s_config;
}

}  // namespace

const PQOVA0Config& PQOVA0Config::Get() { return Kept<ReadPQOVA0Config>(); }

const PQOVA1Config& PQOVA1Config::Get() { return Kept<ReadPQOVA1Config>(); }

// Null stands for Read alone; the text for Broken also serves as the fallback after the switch.
const char* PQOVA1Config::GetRefusal() const {
  switch (state) {
    case ConfigState::Read: return nullptr;
    case ConfigState::Missing:
      return "PQOVA V1 effects are refused because there is no PQOVA1Config, without which no shader can be checked";
    case ConfigState::Broken: break;
  }
  return "PQOVA V1 effects are refused because PQOVA1Config cannot be read";
}

void ReloadClientConfigs() {
  // Assigns into the kept object, so references from Get stay valid and show the new values, but
  // views or iterators into its lists may not survive. Where nothing was read before, the file is
  // read twice, once for the static and once for the new value.
  Kept<ReadPQOVA0Config>() = ReadPQOVA0Config();
  Kept<ReadPQOVA1Config>() = ReadPQOVA1Config();
}
