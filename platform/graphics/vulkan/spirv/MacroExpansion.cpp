#include "graphics/vulkan/spirv/MacroExpansion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/vSaturatingCount.h"

namespace gfx {
namespace {

using ZUN::kUnbounded;
using ZUN::SaturatingAdd;
using ZUN::SaturatingMultiply;

struct Token {
  std::string_view text;
  uint32_t line;
  bool startsLine;
  bool followsSpace;
};
using Tokens = std::span<const Token>;

/// What a character of a text can be to the tokenizer, looked up rather than asked of the locale: it sees every
/// character of the stage. Past the blanks, each class starts tokens of one kind only.
enum CharacterClass : uint8_t {
  kOther = 0,
  kDigit,
  kLetter,
  kBlank,
  kNewline,
  kSlash,      // a comment, or itself
  kBackslash,  // the end of a line that goes on, or itself
  kPoint,      // a number, or itself
  kHash,       // "##", or "#"
};

constexpr std::array<uint8_t, 256> kCharacterClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
  classes['_'] = kLetter;
  for (const char blank : {' ', '\t', '\r', '\f', '\v'}) classes[static_cast<unsigned char>(blank)] = kBlank;
  classes['\n'] = kNewline;
  classes['/'] = kSlash;
  classes['\\'] = kBackslash;
  classes['.'] = kPoint;
  classes['#'] = kHash;
  return classes;
}();

uint8_t ClassOf(char c) { return kCharacterClasses[static_cast<unsigned char>(c)]; }
bool IsNamePart(char c) {
  static_assert(kLetter == kDigit + 1);
  return static_cast<uint8_t>(ClassOf(c) - kDigit) <= kLetter - kDigit;
}
bool IsDigit(char c) { return ClassOf(c) == kDigit; }
/// Only a token that starts so can name a macro.
bool IsNameStart(std::string_view token) { return !token.empty() && ClassOf(token.front()) == kLetter; }

/// Of a text's tokens, about one for every four of its characters or fewer in code as it is written; reserved ahead,
/// and small enough that the allocator need not map fresh pages for them.
constexpr size_t kCharactersPerToken = 4;
/// Of its directives, one for every hundred characters or so, and not one for every sixty.
constexpr size_t kCharactersPerDirective = 64;
/// Of a macro's parameters, and of a call's arguments: as many as most have, set aside at once instead of grown into.
constexpr size_t kParametersOfMost = 4;

/// Whether each character is a part of a name, a letter or a digit, by character: names are most of a text's
/// characters.
constexpr std::array<bool, 256> kNameParts = [] {
  std::array<bool, 256> parts{};
  for (size_t c = 0; c < parts.size(); ++c) parts[c] = kCharacterClasses[c] == kDigit || kCharacterClasses[c] == kLetter;
  return parts;
}();

/// The first of `from` to `end` that is not a part of a name.
const char* SkipNameParts(const char* from, const char* end) {
  while (from != end && kNameParts[static_cast<unsigned char>(*from)]) ++from;
  return from;
}

/// The same where some character before the end is not a part of a name, which stops the scan: a text that does not
/// end in a name has one at its end, and each character of a name then takes one test instead of two.
const char* SkipNamePartsBeforeEnd(const char* from) {
  while (kNameParts[static_cast<unsigned char>(*from)]) ++from;
  return from;
}

/// The end of the number that starts before `from`: its digits and letters, points, and the signs of its exponent.
const char* SkipNumber(const char* from, const char* end) {
  while (from != end && (IsNamePart(*from) || *from == '.' ||
                         ((*from == '+' || *from == '-') && (from[-1] == 'e' || from[-1] == 'E')))) {
    ++from;
  }
  return from;
}

/// A text's tokens, and where its directives start.
struct TokenizedText {
  std::vector<Token> tokens;
  std::vector<size_t> directives;  ///< the index of each "#" that starts a line, in order
};

/// The preprocessor's tokens of a text, without comments; a backslash before a line's end joins the lines.
TokenizedText Tokenize(std::string_view text) {
  TokenizedText tokenized;
  std::vector<Token>& tokens = tokenized.tokens;
  tokens.reserve(text.size() / kCharactersPerToken);
  tokenized.directives.reserve(text.size() / kCharactersPerDirective);
  // The token to be read next, but for its text: its line, and what stands before it.
  Token token{.line = 1, .startsLine = true, .followsSpace = false};
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const bool endsInName = !text.empty() && IsNamePart(text.back());
  const auto next = [&](const char* at) { return at + 1 < end ? at[1] : '\0'; };
  for (const char* at = begin; at != end;) {
    // Each case that reads no token goes on to the next character; the others end here with the token's end.
    const char* tokenEnd = at + 1;
    switch (ClassOf(*at)) {
      case kLetter: tokenEnd = endsInName ? SkipNameParts(tokenEnd, end) : SkipNamePartsBeforeEnd(tokenEnd); break;
      case kBlank:
        while (++at != end && ClassOf(*at) == kBlank) {
        }
        token.followsSpace = true;
        continue;
      case kNewline:
        ++token.line;
        ++at;
        token.startsLine = true;
        token.followsSpace = false;
        continue;
      case kDigit: tokenEnd = SkipNumber(tokenEnd, end); break;
      case kPoint:
        if (IsDigit(next(at))) tokenEnd = SkipNumber(tokenEnd, end);
        break;
      case kSlash:
        if (next(at) == '/') {
          // The library's search, which takes many characters at a time, for the comment's end.
          const void* const lineEnd = std::memchr(at, '\n', static_cast<size_t>(end - at));
          at = lineEnd ? static_cast<const char*>(lineEnd) : end;
          token.followsSpace = true;
          continue;
        }
        if (next(at) == '*') {
          const size_t close = std::min(text.find("*/", static_cast<size_t>(at - begin) + 2), text.size());
          token.line += static_cast<uint32_t>(std::count(at, begin + close, '\n'));
          at = begin + std::min(close + 2, text.size());
          token.followsSpace = true;
          continue;
        }
        break;
      case kBackslash:
        if (next(at) == '\n' || (next(at) == '\r' && at + 2 < end && at[2] == '\n')) {
          at += next(at) == '\n' ? 2 : 3;
          ++token.line;
          continue;
        }
        break;
      case kHash:
        if (next(at) == '#') {
          tokenEnd = at + 2;
        } else if (token.startsLine) {
          tokenized.directives.push_back(tokens.size());
        }
        break;
      default: break;
    }
    token.text = std::string_view(at, static_cast<size_t>(tokenEnd - at));
    tokens.push_back(token);
    token.startsLine = token.followsSpace = false;
    at = tokenEnd;
  }
  return tokenized;
}

/// How many tokens a run of a macro's body stands for: so many, and so many times each of the macro's arguments.
struct Weight {
  uint64_t tokens = 0;
  std::vector<uint64_t> perArgument;  ///< one for each parameter of the macro whose body is weighed
  /// The macro with parameters whose name ends the run, which may take its arguments from what follows the run.
  std::string_view trailing;

  void Add(const Weight& other, uint64_t times = 1) {
    tokens = SaturatingAdd(tokens, SaturatingMultiply(other.tokens, times));
    perArgument.resize(std::max(perArgument.size(), other.perArgument.size()));
    for (size_t i = 0; i < other.perArgument.size(); ++i) {
      perArgument[i] = SaturatingAdd(perArgument[i], SaturatingMultiply(other.perArgument[i], times));
    }
  }
};

struct Definition {
  std::string_view name;
  bool isFunction = false;
  std::vector<std::string_view> parameters;
  Tokens body;
  /// Weighed while the macros were as they were at this generation, or at none yet.
  uint64_t weighedAt = 0;
  Weight weight;
};

/// The arguments of a call whose "(" stands at `open`, and the index of its ")"; nothing where the run ends first.
std::optional<size_t> SplitArguments(Tokens run, size_t open, std::vector<Tokens>& arguments) {
  arguments.reserve(kParametersOfMost);
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open; i < run.size(); ++i) {
    const std::string_view text = run[i].text;
    if (text == "(") {
      ++depth;
    } else if (text == ")" && --depth == 0) {
      arguments.push_back(run.subspan(start, i - start));
      return i;
    } else if (text == "," && depth == 1) {
      arguments.push_back(run.subspan(start, i - start));
      start = i + 1;
    }
  }
  return std::nullopt;
}

/// Tells, of a name, that it is none of those added, or that it may be one: by its first character and its length,
/// which is cheaper than looking it up.
class NameFilter {
 public:
  void Add(std::string_view name) {
    if (!name.empty()) m_lengths[static_cast<unsigned char>(name.front())] |= LengthBit(name);
  }
  bool MayHold(std::string_view name) const {
    return !name.empty() && (m_lengths[static_cast<unsigned char>(name.front())] & LengthBit(name)) != 0;
  }

 private:
  static constexpr size_t kLastLength = 63;  // and all longer ones
  static uint64_t LengthBit(std::string_view name) { return uint64_t{1} << std::min(name.size(), kLastLength); }

  std::array<uint64_t, 256> m_lengths{};  // by first character: a bit for each length of the names added
};

class Weigher {
 public:
  explicit Weigher(const MacroLimits& limits) : m_limits(limits) {}

  /// Takes the definition of a `#define` line, given without its "#" and "define".
  void Define(Tokens line) {
    if (line.empty()) return;
    Definition definition{.name = line[0].text};
    size_t bodyStart = 1;
    if (line.size() > 1 && line[1].text == "(" && !line[1].followsSpace) {
      definition.isFunction = true;
      definition.parameters.reserve(kParametersOfMost);
      for (bodyStart = 2; bodyStart < line.size() && line[bodyStart].text != ")"; ++bodyStart) {
        if (line[bodyStart].text != ",") definition.parameters.push_back(line[bodyStart].text);
      }
      ++bodyStart;
    }
    definition.body = line.subspan(std::min(bodyStart, line.size()));
    m_names.Add(line[0].text);
    m_macros[line[0].text].push_back(std::move(definition));
    ++m_generation;
  }

  /// Moves `at` past the token there where it stands for itself alone, as most tokens do, with the step that WeighItem
  /// would take: one that is no parameter, no paste and no name that a macro may have. False, with nothing taken, for
  /// any other token, and where the step would pass the limit.
  bool TakePlain(Tokens run, size_t& at, std::span<const std::string_view> parameters) {
    const std::string_view text = run[at].text;
    if (!IsPlain(text) || m_steps >= m_limits.steps) return false;
    if (!parameters.empty() && std::ranges::find(parameters, text) != parameters.end()) return false;
    ++m_steps;
    ++at;
    return true;
  }

  /// Moves `at` past the tokens from there on that TakePlain, without parameters, would take one after the other, with
  /// their steps; how many. The text outside macros is mostly such runs.
  size_t TakePlainRun(Tokens run, size_t& at) {
    const size_t first = at;
    const uint64_t room = m_steps < m_limits.steps ? m_limits.steps - m_steps : 0;
    const size_t last = first + static_cast<size_t>(std::min<uint64_t>(room, run.size() - first));
    while (at < last && IsPlain(run[at].text)) ++at;
    m_steps += at - first;
    return at - first;
  }

  /// Weighs the item of `run` that starts at `at`, a token or a call, and moves `at` past it.
  Weight WeighItem(Tokens run, size_t& at, std::span<const std::string_view> parameters, uint32_t depth) {
    const Token& token = run[at++];
    Weight weight;
    if (++m_steps > m_limits.steps) return Pass(MacroExcess::Limit::Steps);
    if (const auto parameter = std::ranges::find(parameters, token.text); parameter != parameters.end()) {
      weight.perArgument.resize(parameters.size());
      weight.perArgument[static_cast<size_t>(parameter - parameters.begin())] = 1;
      return weight;
    }
    weight.tokens = 1;
    if (token.text == "##") {
      weight.tokens = WeighLargest(depth);  // what two tokens paste into may name any macro
      return weight;
    }
    if (!IsNameStart(token.text) || !m_names.MayHold(token.text)) return weight;
    const auto found = m_macros.find(token.text);
    if (found == m_macros.end()) return weight;
    if (std::ranges::find(m_expanding, token.text) != m_expanding.end()) {
      m_isCut = m_isCut || m_expanding.back() != token.text;
      return weight;  // a macro does not expand inside its own expansion
    }
    std::vector<Tokens> arguments;
    std::optional<size_t> close;
    if (at < run.size() && run[at].text == "(") close = SplitArguments(run, at, arguments);
    Weight expanded = weight, called;
    bool hasObject = false;
    for (Definition& definition : found->second) {
      if (definition.isFunction) {
        weight.trailing = token.text;
        if (close) Keep(called, WeighCall(definition, arguments, parameters, depth));
      } else {
        hasObject = true;
        Keep(expanded, WeighDefinition(definition, depth));
      }
    }
    if (close && !expanded.trailing.empty() && expanded.trailing != token.text) {
      // A macro that stands for the name of one with parameters calls it with what follows.
      Weight aliased = expanded;
      if (const auto named = m_macros.find(expanded.trailing); named != m_macros.end()) {
        for (Definition& definition : named->second) {
          if (definition.isFunction) aliased.Add(WeighCall(definition, arguments, parameters, depth));
        }
      }
      aliased.trailing = {};
      Keep(called, std::move(aliased));
    }
    if (close && called.tokens >= expanded.tokens) {
      at = *close + 1;
      return called;
    }
    if (!hasObject) expanded.trailing = weight.trailing;  // the name stands as it is, and may yet be called
    return expanded;
  }

  Weight WeighRun(Tokens run, std::span<const std::string_view> parameters, uint32_t depth) {
    Weight weight;
    for (size_t at = 0; at < run.size() && !m_passed;) {
      if (TakePlain(run, at, parameters)) {
        weight.tokens = SaturatingAdd(weight.tokens, 1);
        weight.trailing = {};
        continue;
      }
      const Weight item = WeighItem(run, at, parameters, depth);
      weight.Add(item);
      weight.trailing = item.trailing;
    }
    return weight;
  }

  std::optional<MacroExcess::Limit> Passed() const { return m_passed; }

 private:
  bool IsPlain(std::string_view text) const {
    return text != "##" && !(IsNameStart(text) && m_names.MayHold(text));
  }

  static void Keep(Weight& largest, Weight candidate) {
    if (candidate.tokens >= largest.tokens) largest = std::move(candidate);
  }

  Weight Pass(MacroExcess::Limit limit) {
    if (!m_passed) m_passed = limit;
    return {.tokens = kUnbounded};
  }

  Weight WeighDefinition(Definition& definition, uint32_t depth) {
    if (definition.weighedAt == m_generation) return definition.weight;
    if (depth >= m_limits.depth) return Pass(MacroExcess::Limit::Depth);
    const bool wasCut = std::exchange(m_isCut, false);
    m_expanding.push_back(definition.name);
    Weight weight = WeighRun(definition.body, definition.parameters, depth + 1);
    m_expanding.pop_back();
    // A weight taken while a macro outside this one was kept from expanding holds only there.
    if (!m_isCut) {
      definition.weight = weight;
      definition.weighedAt = m_generation;
    }
    m_isCut = m_isCut || wasCut;
    return weight;
  }

  Weight WeighCall(Definition& definition, std::span<const Tokens> arguments,
                   std::span<const std::string_view> parameters, uint32_t depth) {
    if (depth >= m_limits.depth) return Pass(MacroExcess::Limit::Depth);
    const Weight body = WeighDefinition(definition, depth);
    Weight weight{.tokens = body.tokens, .trailing = body.trailing};
    for (size_t i = 0; i < arguments.size() && i < body.perArgument.size(); ++i) {
      weight.Add(WeighRun(arguments[i], parameters, depth + 1), body.perArgument[i]);
    }
    return weight;
  }

  /// The most that any macro without parameters stands for.
  uint64_t WeighLargest(uint32_t depth) {
    if (m_largestAt == m_generation) return m_largest;
    uint64_t largest = 1;
    for (auto& [name, definitions] : m_macros) {
      for (Definition& definition : definitions) {
        if (!definition.isFunction) largest = std::max(largest, WeighDefinition(definition, depth).tokens);
      }
    }
    m_largest = largest;
    m_largestAt = m_generation;
    return largest;
  }

  MacroLimits m_limits;
  NameFilter m_names;  // of m_macros, which most tokens of a text are not
  std::unordered_map<std::string_view, std::vector<Definition>> m_macros;
  std::vector<std::string_view> m_expanding;
  uint64_t m_generation = 1;
  uint64_t m_steps = 0;
  bool m_isCut = false;
  uint64_t m_largest = 0, m_largestAt = 0;
  std::optional<MacroExcess::Limit> m_passed;
};

/// Calls `line` with each directive, from its "#" on, and `text` with each run of lines between them.
template <class Line, class Text>
void ForEachPart(const TokenizedText& tokenized, const Line& line, const Text& text) {
  const Tokens tokens = tokenized.tokens;
  const size_t firstDirective = tokenized.directives.empty() ? tokens.size() : tokenized.directives.front();
  if (firstDirective > 0) text(tokens.first(firstDirective));
  for (size_t index = 0; index < tokenized.directives.size(); ++index) {
    const size_t at = tokenized.directives[index];
    const size_t end = index + 1 < tokenized.directives.size() ? tokenized.directives[index + 1] : tokens.size();
    size_t directiveEnd = at + 1;
    while (directiveEnd < end && !tokens[directiveEnd].startsLine) ++directiveEnd;
    line(tokens.subspan(at, directiveEnd - at));
    if (directiveEnd < end) text(tokens.subspan(directiveEnd, end - directiveEnd));
  }
}

bool IsDirective(Tokens line, std::string_view name) { return line.size() > 1 && line[1].text == name; }

}  // namespace

std::optional<MacroExcess> FindExpansionPast(std::string_view predefined, std::string_view text,
                                             const MacroLimits& limits) {
  const TokenizedText predefinedTokens = Tokenize(predefined);
  const TokenizedText tokens = Tokenize(text);
  Weigher weigher(limits);
  ForEachPart(
      predefinedTokens,
      [&](Tokens line) {
        if (IsDirective(line, "define")) weigher.Define(line.subspan(2));
      },
      [](Tokens) {});

  uint64_t total = 0;
  std::optional<MacroExcess> excess;
  const auto weigh = [&](Tokens run) {
    for (size_t at = 0; at < run.size() && !excess;) {
      const size_t first = at;
      if (const uint64_t plain = weigher.TakePlainRun(run, at); plain > 0) {
        // Each stands for itself: the first past the limit is where the text passes it.
        if (SaturatingAdd(total, plain) > limits.tokens) {
          excess = MacroExcess{MacroExcess::Limit::Tokens, run[first + (limits.tokens - total)].line};
        }
        total = SaturatingAdd(total, plain);
        continue;
      }
      const uint32_t line = run[at].line;
      total = SaturatingAdd(total, weigher.WeighItem(run, at, {}, 0).tokens);
      if (const std::optional<MacroExcess::Limit> passed = weigher.Passed()) {
        excess = MacroExcess{*passed, line};
      } else if (total > limits.tokens) {
        excess = MacroExcess{MacroExcess::Limit::Tokens, line};
      }
    }
  };
  ForEachPart(
      tokens,
      [&](Tokens line) {
        if (excess) return;
        if (IsDirective(line, "define")) {
          weigher.Define(line.subspan(2));
        } else if (IsDirective(line, "if") || IsDirective(line, "elif")) {
          weigh(line.subspan(2));
        }
      },
      [&](Tokens run) {
        if (!excess) weigh(run);
      });
  return excess;
}

}  // namespace gfx
