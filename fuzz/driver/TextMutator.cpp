/*
 * Changes XML or JSON text by whole elements or members, so that the result stays close to the
 * format. The constructor collects words and known parts from the target's inputs and from the
 * schemas or docs. Mutate finds the parts of a text, picks one and applies one of seven changes to
 * it. It seeds the generator on each call, so the same text and seed repeat the same change as
 * long as the collected material is the same.
 */
#include "driver/TextMutator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace fuzz {
namespace {

// Many sit at a limit: 2147483647 and 2147483648 lie on either side of the signed 32-bit maximum,
// 4294967295 and 4294967296 of the unsigned one, and 1e308 fits a double but not a float.
constexpr const char* kNumbers[] = {
    "0",          "1",          "2",           "3",          "4",   "7",    "8",     "9",     "16",    "17",
    "32",         "33",         "64",          "65",         "-1",  "255",  "256",   "65535", "65536", "2147483647",
    "2147483648", "4294967295", "-2147483648", "4294967296", "0.5", "-0.5", "1e-30", "1e30",  "-1e30", "1e308"};
/// With texts that a name must never be cut at or climb out of a folder by.
constexpr const char* kJSONValues[] = {"true", "false", "null", "[]", "{}", "\"\"", R"("a\u0000b")", R"("../a")"};

/// Adds the names that stand right after a quote or a backtick.
void CollectWords(std::string_view text, std::set<std::string>& words) {
  // A '>' counts as well, which picks up element text: `>Opaque<` gives Opaque. The index moves
  // past the mark before the word is read, so every round advances.
  for (size_t quote = 0; (quote = text.find_first_of("\"`>", quote)) != text.npos;) {
    const auto word = text.begin() + ++quote;
    const auto end = std::find_if(word, text.end(), [](unsigned char c) { return !std::isalnum(c) && c != '_'; });
    if (end != word) words.emplace(word, end);
  }
}

}  // namespace

TextMutator::TextMutator(const Target& target) : m_isXML(target.syntax == Target::Syntax::XML) {
  std::set<std::string> words, parts;
  for (const Input& input : ReadInputs(target)) {
    CollectWords(input.bytes, words);
    for (const Part& part : _FindParts(input.bytes))
      parts.insert(input.bytes.substr(part.begin, part.end - part.begin));
  }
  for (const Input& input : ReadInputs(m_isXML ? "data/schemas/*.xsd" : "docs/*.md")) CollectWords(input.bytes, words);
  // The sets leave both lists sorted and free of duplicates; the search for a known twin needs
  // m_knownParts sorted.
  m_words.assign(words.begin(), words.end());
  m_knownParts.assign(parts.begin(), parts.end());
}

bool TextMutator::Mutate(std::string& text, unsigned seed) {
  m_random.seed(seed);
  const std::vector<Part> parts = _FindParts(text);
  // False means that `text` is unchanged. True does not promise a difference, since a value may be
  // replaced by its equal.
  if (parts.empty() || m_knownParts.empty()) return false;

  const Part part = _Pick(parts);
  // A copy, because the changes below edit `text` while they still need the old part.
  const std::string whole = text.substr(part.begin, part.end - part.begin);
  const std::string separator = m_isXML ? "" : ",";
  const auto replaceValue = [&](const std::string& value) {
    text.replace(part.valueBegin, part.valueEnd - part.valueBegin, value);
  };

  enum Change { kNewValue, kOtherValue, kKnownTwin, kKnownSibling, kNewSibling, kRepeat, kRemove, kChangeCount };
  switch (m_random() % kChangeCount) {
    case kNewValue: replaceValue(_MakeValue()); break;
    case kOtherValue: {
      const Part& other = _Pick(parts);
      replaceValue(text.substr(other.valueBegin, other.valueEnd - other.valueBegin));
      break;
    }
    case kKnownTwin: {
      // The known parts are sorted, so those of the same tag or key stand together.
      const std::string head = whole.substr(0, part.valueBegin - part.begin);
      // For `<A>1</A>` the head is `<A>`, and the range covers the known parts that start with it.
      // An array element in JSON has no key, so its head is empty and any known part can take its
      // place.
      const auto first = std::ranges::lower_bound(m_knownParts, head);
      const auto last =
          std::find_if(first, m_knownParts.end(), [&](const auto& each) { return !each.starts_with(head); });
      if (first != last) text.replace(part.begin, whole.size(), _Pick(std::span(first, last)));
      break;
    }
    // Goes in front of the chosen part, so in JSON the comma lands between the two.
    case kKnownSibling: text.insert(part.begin, _Pick(m_knownParts) + separator); break;
    case kNewSibling: text.insert(part.begin, _MakePart() + separator); break;
    case kRepeat:
      for (int count = _Pick(std::array{1, 1, 1, 2, 8, 17, 65}); count > 0; --count)
        text.insert(part.begin, whole + separator);
      break;
    case kRemove: {
      // The comma after the part goes with it: taking 1 out of [1,2] leaves [2].
      const bool hasComma = !m_isXML && text[part.end] == ',';
      text.erase(part.begin, whole.size() + hasComma);
      break;
    }
  }
  return true;
}

// Scans once with a stack of open parts, so inner parts are listed before those around them. Tag
// names are not compared: a closing tag ends whichever element was opened last.
std::vector<TextMutator::Part> TextMutator::_FindParts(std::string_view text) const {
  std::vector<Part> parts, open;
  const auto close = [&](size_t valueEnd, size_t end) {
    if (open.empty()) return;
    if (open.back().valueBegin <= valueEnd) parts.push_back({open.back().begin, open.back().valueBegin, valueEnd, end});
    open.pop_back();
  };

  if (m_isXML) {
    for (size_t tag = 0, end = 0;
         (tag = text.find('<', end)) != text.npos && (end = text.find('>', tag)) != text.npos;) {
      if (text[tag + 1] == '/') close(tag, end + 1);
      // Comments, declarations and self-closing tags open nothing, as they would have no closing
      // tag to take them off the stack.
      if (std::isalpha(static_cast<unsigned char>(text[tag + 1])) && text[end - 1] != '/')
        open.push_back({tag, end + 1});
    }
    // The root closes last and so stands at the end; without this, a change could remove or repeat
    // the whole document.
    if (!parts.empty()) parts.pop_back();  // the root
    return parts;
  }

  for (size_t at = 0; at < text.size(); ++at) {
    const char character = text[at];
    // Jumps to the closing quote, so that commas, colons and brackets inside a string do not
    // count.
    if (character == '"') at = std::min(text.find('"', at + 1), text.size());
    if (character == ':' && !open.empty()) open.back().valueBegin = at + 1;
    if (character == ',' || character == '}' || character == ']') close(at, at);
    // In {"a":1} the brace opens a part at 1, the colon moves its value to 5, and the closing
    // brace ends both at 6.
    if (character == ',' || character == '{' || character == '[') {
      const size_t next = std::min(text.find_first_not_of(" \n", at + 1), text.size());
      open.push_back({next, next});
    }
  }
  return parts;
}

std::string TextMutator::_MakeValue() {
  const auto word = [&] { return m_isXML ? _Pick(m_words) : '"' + _Pick(m_words) + '"'; };
  enum Kind { kNumber, kWord, kList, kOther, kKindCount };
  switch (m_random() % kKindCount) {
    case kNumber: return _Pick(kNumbers);
    case kWord: return word();
    case kList: {
      // One list in four is made of words, the others of numbers.
      const bool isOfWords = m_random() % 4 == 0;
      std::string list;
      for (int count = _Pick(std::array{1, 2, 3, 4, 6, 16, 17}); count > 0; --count) {
        list += (list.empty() ? "" : m_isXML ? " " : ",") + (isOfWords ? word() : _Pick(kNumbers));
      }
      return m_isXML ? list : '[' + list + ']';
    }
    default: return m_isXML ? _Pick(std::array{"", "true", "false"}) : _Pick(kJSONValues);
  }
}

std::string TextMutator::_MakePart() {
  const std::string& name = _Pick(m_words);
  // The word Size with the value 7 gives `<Size>7</Size>` or `"Size":7`.
  return m_isXML ? '<' + name + '>' + _MakeValue() + "</" + name + '>' : '"' + name + "\":" + _MakeValue();
}

}  // namespace fuzz
