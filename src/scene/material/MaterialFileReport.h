#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "effects/BaseName.h"
#include "kernel/vFormat.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "kernel/vString.h"

/// "a string", "an array", ...: a JSON type as a message names it.
constexpr const char* DescribeJSONType(ZUN::vJSONParser::Type type) {
  constexpr const char* kNames[] = {"null", "an array", "an object", "a string", "a number", "a boolean"};
  return kNames[static_cast<size_t>(type)];
}

/// Tells the mistakes of one material file, each once, with the file, the material and the key. Read time only.
class MaterialFileReport {
 public:
  MaterialFileReport(const ZUN::vJSONParser& parser, const char* path)
      : m_parser(parser), m_path(path ? path : ""), m_material(GetBaseName(m_path)) {}
  /// Counts the mistakes past the ones that were told alone.
  ~MaterialFileReport() {
    if (m_toldCount <= kMaxToldAlone) return;
    _Log("mistakes", ZUN::Format("past the first %zu: %zu more are not told, the first of them: %s", kMaxToldAlone,
                                 m_toldCount - kMaxToldAlone, m_firstUntold.c_str()));
  }
  MaterialFileReport(const MaterialFileReport&) = delete;
  MaterialFileReport& operator=(const MaterialFileReport&) = delete;

  const ZUN::vJSONParser& GetParser() const { return m_parser; }
  size_t GetToldCount() const { return m_toldCount; }
  const std::string& GetPath() const { return m_path; }

  /// `subject` is a key, quoted, or an entry of a list. A report without a path speaks of "a material".
  void Tell(const std::string& subject, const std::string& what) const {
    if (++m_toldCount <= kMaxToldAlone)
      _Log(subject, what);
    else if (m_toldCount == kMaxToldAlone + 1)
      m_firstUntold = subject + " " + what;
  }
  static std::string Quote(std::string_view key) { return "\"" + std::string(key) + "\""; }
  static std::string Subject(const std::string& entry, std::string_view key) {
    return entry.empty() ? Quote(key) : entry + ", " + Quote(key);
  }

  /// The value of `key` when it has that type; kNone when it is absent or, told with what is done `instead`, when its
  /// type is another. `entry` names the entry of a list that `object` is, if it is one.
  uint32_t Get(uint32_t object, std::string_view key, ZUN::vJSONParser::Type type, const char* instead,
               const std::string& entry = {}) const {
    const uint32_t value = m_parser.GetValueForKey(object, key);
    if (value == ZUN::vJSONParser::kNone || m_parser.GetType(value) == type) return value;
    Tell(Subject(entry, key), ZUN::Format("is %s where %s belongs; %s", DescribeJSONType(m_parser.GetType(value)),
                                          DescribeJSONType(type), instead));
    return ZUN::vJSONParser::kNone;
  }

  /// Tells each member of `object` whose key is not among `known`, or comes again; such a member is never read, as a
  /// key finds its first member. Returns the known keys that an unknown one misspells (by letter case or one slip), so
  /// that their absence need not be told again.
  std::vector<std::string_view> TellUnknownKeys(uint32_t object, std::span<const std::string_view> known,
                                                const std::string& entry = {}) const {
    std::vector<std::string_view> misspelt;
    std::unordered_map<std::string_view, uint32_t> repeats;  // by key, how often it comes again
    std::vector<std::string_view> repeated;                  // in the order of their first repeat
    for (const uint32_t member : m_parser.GetMembers(object)) {
      const std::string_view key = m_parser.GetKey(member);
      if (const auto [count, isFirst] = repeats.try_emplace(key, 0); !isFirst) {
        if (count->second++ == 0) repeated.push_back(key);
        continue;
      }
      if (std::ranges::count(known, key) > 0) continue;
      const auto cased =
          std::ranges::find_if(known, [&](std::string_view name) { return ZUN::EqualsIgnoringCase(name, key); });
      const auto slipped =
          std::ranges::find_if(known, [&](std::string_view name) { return ZUN::IsOneSlipApart(name, key); });
      if (cased != known.end()) {
        misspelt.push_back(*cased);
        Tell(Subject(entry, key), ZUN::Format("is ignored: keys are case-sensitive, and this one is \"%.*s\"",
                                              static_cast<int>(cased->size()), cased->data()));
      } else if (slipped != known.end() && m_parser.GetValueForKey(object, *slipped) == ZUN::vJSONParser::kNone) {
        misspelt.push_back(*slipped);
        Tell(Subject(entry, key),
             ZUN::Format("is no key of a material file, and is ignored (one that is near: \"%.*s\")",
                         static_cast<int>(slipped->size()), slipped->data()));
      } else {
        Tell(Subject(entry, key), "is no key of a material file; it is ignored");
      }
    }
    for (const std::string_view key : repeated) {
      const uint32_t again = repeats[key];
      Tell(Subject(entry, key), again == 1 ? "is given again; only the first counts, and this one is ignored"
                                           : ZUN::Format("is given again %u times; only the first counts, and these "
                                                         "are ignored",
                                                         again));
    }
    return misspelt;
  }

 private:
  /// A file of generated names can hold hundreds of thousands of mistakes; each past these is only counted.
  static constexpr size_t kMaxToldAlone = 32;

  void _Log(const std::string& subject, const std::string& what) const {
    if (m_path.empty()) {
      ZUN::LogDefault(ZUN::kLogWarning, "A material's %s %s", subject.c_str(), what.c_str());
    } else {
      ZUN::LogDefault(ZUN::kLogWarning, "%s : material %s, %s %s", m_path.c_str(), m_material.c_str(), subject.c_str(),
                      what.c_str());
    }
  }

  const ZUN::vJSONParser& m_parser;
  const std::string m_path;
  const std::string m_material;
  mutable size_t m_toldCount = 0;
  mutable std::string m_firstUntold;
};
