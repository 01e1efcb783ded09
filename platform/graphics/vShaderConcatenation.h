#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/vExport.h"
#include "kernel/vSmartPtr.h"

/// The source of one shader stage, joined from named sections. Every section starts on a line of its own.
/// One thread at a time.
class VRENDER_API vShaderConcatenation : public ZUN::vSmartPtrObject {
 public:
  static constexpr uint64_t kNotFound = ~uint64_t{0};

  struct Section {
    std::string name;
    uint32_t firstLine = 1;  ///< In the joined text, counted from 1.
    /// The engine's own code that reads through addresses. In a client effect's program, only such sections may turn
    /// integers into references, and the others may not call their functions.
    bool mayAddress = false;
  };

  /// A new, empty concatenation.
  static ZUN::vSmartPtr<vShaderConcatenation> Create();
  /// A new concatenation that starts as a copy of `base`, or empty without one.
  static ZUN::vSmartPtr<vShaderConcatenation> Create(const ZUN::vSmartPtr<vShaderConcatenation>& base);

  /// Sections appended after `BeginClientText` are the client's: they never address, whatever `mayAddress` says.
  void Append(std::string_view section, std::string_view text, bool mayAddress = false);

  /// Marks the end of the engine's code: what is appended from now on is a client's text, which no engine code follows,
  /// so that none of its directives can reach the engine's. Once only.
  void BeginClientText();
  /// Where the client's text begins in the joined text, or kNotFound when it has none. A position, not a line: the
  /// client's `#line` can change the numbers the compiler gives its lines, but not where its text stands.
  uint64_t GetClientTextStart() const { return m_clientTextStart; }
  /// Whether a position of the joined text lies in the client's text.
  bool IsClientText(uint64_t position) const { return position >= m_clientTextStart; }

  /// The first position at or after `start` where the joined text holds `text`, or kNotFound.
  uint64_t Find(std::string_view text, uint64_t start = 0) const;

  /// Inserts into the joined text. A position past its end appends. Text inserted at or after the client text's start
  /// becomes the client's.
  void Insert(uint64_t position, std::string_view text);

  /// Hands the joined text over. The sections stay, to locate the compiler's messages.
  std::string MoveSource();

  const std::string& GetSource() const { return m_source; }
  const std::vector<Section>& GetSections() const { return m_sections; }

  /// "section:line" for a line of the joined text.
  std::string DescribeLine(uint32_t line) const { return DescribeLine(m_sections, line); }
  /// The section that holds a line of the joined text, or null.
  const Section* FindSection(uint32_t line) const { return FindSection(m_sections, line); }

  /// The same on sections alone, ordered by their first lines, as the shader compiler gets them.
  static const Section* FindSection(std::span<const Section> sections, uint32_t line) {
    const auto next = std::ranges::upper_bound(sections, line, {}, &Section::firstLine);
    return next == sections.begin() ? nullptr : &*std::prev(next);
  }
  static std::string DescribeLine(std::span<const Section> sections, uint32_t line) {
    const Section* section = FindSection(sections, line);
    if (!section) return "line " + std::to_string(line);
    return section->name + ":" + std::to_string(line - section->firstLine + 1);
  }

  /// Marks the text as a client effect's, which the back-end holds to the rules of client code (see docs/effects.md).
  /// `origin` names the effect's file and pass in the refusal. Empty for the engine's own programs.
  void SetClientOrigin(std::string origin) { m_clientOrigin = std::move(origin); }
  const std::string& GetClientOrigin() const { return m_clientOrigin; }

  /// A macro of a client's pass, with the place in the file that gives it, so that a compiler's message at a line
  /// that uses it, or at a name that nearly is its, can name it where the client wrote it.
  struct Macro {
    std::string name;
    std::string content;
    std::string place;  ///< "FILE:LINE"
  };
  void SetClientMacros(std::vector<Macro> macros) { m_clientMacros = std::move(macros); }
  const std::vector<Macro>& GetClientMacros() const { return m_clientMacros; }

  /// The bytes that the engine allocates for each constant block that the text declares, by the block's name, so that
  /// a block whose layout reaches past them is refused. The last value given for a name counts.
  void SetBlockBytes(std::string_view block, uint32_t bytes);
  std::optional<uint32_t> FindBlockBytes(std::string_view block) const;

  /// The buffers that the text declares for the client's own effect, by their instance names (or their blocks' names
  /// where they have none): client code of a hit stage reads no other.
  void AddClientBuffer(std::string_view name) { m_clientBuffers.emplace_back(name); }
  bool IsClientBuffer(std::string_view name) const {
    return std::ranges::find(m_clientBuffers, name) != m_clientBuffers.end();
  }

 private:
  std::string m_source;
  std::vector<Section> m_sections;
  uint32_t m_lineCount = 0;
  uint64_t m_clientTextStart = kNotFound;
  std::string m_clientOrigin;
  std::vector<Macro> m_clientMacros;
  std::vector<std::pair<std::string, uint32_t>> m_blockBytes;  // few, so they are searched in turn
  std::vector<std::string> m_clientBuffers;                    // as few
};
