#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Target.h"

namespace fuzz {

/// Changes an XML or JSON document and keeps it well formed, which changing bytes at random hardly ever does: such
/// inputs would try only the parser, and not the loaders behind it.
class TextMutator {
 public:
  /// Learns its words from the target's inputs, the schemas and the manual.
  explicit TextMutator(const Target& target);

  /// False, with `text` as it was, when it has no part to change.
  bool Mutate(std::string& text, unsigned seed);

 private:
  /// An XML element, or a member or an element in JSON. Its value is what lies between the tags, or after the key.
  struct Part {
    size_t begin, valueBegin, valueEnd, end;
  };

  std::vector<Part> _FindParts(std::string_view text) const;
  std::string _MakeValue();
  std::string _MakePart();

  template <class Range>
  const auto& _Pick(const Range& range) {
    return range[m_random() % std::size(range)];
  }

  const bool m_isXML;
  std::vector<std::string> m_words;
  std::vector<std::string> m_knownParts;
  std::minstd_rand m_random;
};

}  // namespace fuzz
