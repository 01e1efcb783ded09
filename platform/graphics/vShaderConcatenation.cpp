/*
 * Joins named pieces of shader text into one source and records the line at which each begins, so
 * that a line of the whole can be traced back to its section. Append and Insert keep the text,
 * line count, section starts and start of the client text in step. The section table outlives
 * MoveSource and is dropped by the next Append.
 */
#include "graphics/vShaderConcatenation.h"

#include <algorithm>
#include <utility>

namespace {

uint32_t CountLineFeeds(std::string_view text) { return static_cast<uint32_t>(std::ranges::count(text, '\n')); }

}  // namespace

ZUN::vSmartPtr<vShaderConcatenation> vShaderConcatenation::Create() {
  return ZUN::MakeSmartPtr<vShaderConcatenation>();
}

ZUN::vSmartPtr<vShaderConcatenation> vShaderConcatenation::Create(const ZUN::vSmartPtr<vShaderConcatenation>& base) {
  return base ? ZUN::MakeSmartPtr<vShaderConcatenation>(*base) : Create();
}

void vShaderConcatenation::Append(std::string_view section, std::string_view text, bool mayAddress) {
  if (m_source.empty() && m_lineCount != 0) {  // the text was moved out
    m_sections.clear();
    m_lineCount = 0;
    m_clientTextStart = kNotFound;
  }
  // Once client text has begun, a section is refused the flag whatever the caller passes.
  m_sections.push_back({std::string(section), m_lineCount + 1, mayAddress && m_clientTextStart == kNotFound});
  m_source.append(text).push_back('\n');
  m_lineCount += CountLineFeeds(text) + 1;
}

void vShaderConcatenation::BeginClientText() {
  if (m_clientTextStart == kNotFound) m_clientTextStart = m_source.size();
}

uint64_t vShaderConcatenation::Find(std::string_view text, uint64_t start) const {
  const size_t position = m_source.find(text, start);
  return position == std::string::npos ? kNotFound : position;
}

void vShaderConcatenation::Insert(uint64_t position, std::string_view text) {
  position = std::min<uint64_t>(position, m_source.size());
  const uint32_t line = CountLineFeeds(std::string_view(m_source).substr(0, position)) + 1;
  const uint32_t addedLines = CountLineFeeds(text);
  for (Section& section : m_sections) {
    // A section that starts on the insertion line keeps its start, so the inserted text counts as
    // part of it.
    if (section.firstLine > line) section.firstLine += addedLines;
  }
  m_lineCount += addedLines;
  // Text inserted exactly at the boundary becomes client text, as the start does not move.
  if (position < m_clientTextStart && m_clientTextStart != kNotFound) m_clientTextStart += text.size();
  m_source.insert(position, text);
}

std::string vShaderConcatenation::MoveSource() { return std::exchange(m_source, {}); }

void vShaderConcatenation::SetBlockBytes(std::string_view block, uint32_t bytes) {
  const auto found = std::ranges::find(m_blockBytes, block, &std::pair<std::string, uint32_t>::first);
  if (found != m_blockBytes.end()) {
    found->second = bytes;
  } else {
    m_blockBytes.emplace_back(block, bytes);
  }
}

std::optional<uint32_t> vShaderConcatenation::FindBlockBytes(std::string_view block) const {
  const auto found = std::ranges::find(m_blockBytes, block, &std::pair<std::string, uint32_t>::first);
  return found == m_blockBytes.end() ? std::nullopt : std::optional(found->second);
}
