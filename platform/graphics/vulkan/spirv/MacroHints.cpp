/*
 * Words a clause to follow a shader's compile error, telling what the client's macros may have to
 * do with it. A macro whose name is close to an undeclared one is looked for first and ends the
 * search. Failing that, the first place that the message names is turned into a line of the joined
 * text, and the macros used on that line are listed.
 */
#include "graphics/vulkan/spirv/MacroHints.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "kernel/vIdentifiers.h"
#include "kernel/vNearName.h"
#include "kernel/vString.h"

namespace gfx {
namespace {

using Macro = vShaderConcatenation::Macro;

constexpr std::string_view kUndeclared = "' : undeclared identifier";

/// The line of the joined text that the message names first, as "SECTION:LINE:", or nothing.
std::optional<uint32_t> FindFirstLine(std::string_view message, const vShaderConcatenation& stage) {
  std::optional<uint32_t> line;
  size_t first = std::string_view::npos;
  for (const vShaderConcatenation::Section& section : stage.GetSections()) {
    const std::string prefix = section.name + ":";
    // Sections are tried in their own order, so `at < first` is what keeps the leftmost place in
    // the message over all of them.
    for (size_t at = message.find(prefix); at != std::string_view::npos && at < first;
         at = message.find(prefix, at + 1)) {
      const std::string_view rest = message.substr(at + prefix.size());
      uint32_t number = 0;
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      // A hit counts only as the prefix, a number from 1 up and a colon; any other is passed over
      // and the search resumes one character later.
      if (error != std::errc() || number == 0 || end == rest.data() + rest.size() || *end != ':') continue;
      first = at;
      line = section.firstLine + number - 1;
      break;
    }
  }
  return line;
}

/// The text of a line of `text`, counted from 1; empty past its end.
std::string_view LineOf(std::string_view text, uint32_t line) {
  size_t start = 0;
  for (uint32_t passed = 1; passed < line && start != std::string_view::npos; ++passed) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos || start >= text.size()) return {};
  return text.substr(start, text.find('\n', start) - start);
}

std::string DescribeUsedMacros(std::string_view line, const std::vector<Macro>& macros) {
  std::string told;
  std::vector<std::string_view> named;
  ZUN::ForEachIdentifier(line, [&](std::string_view identifier, size_t) {
    const auto macro = std::ranges::find(macros, identifier, &Macro::name);
    // A macro that the line uses twice is told once.
    if (macro == macros.end() || std::ranges::count(named, identifier) != 0) return false;
    named.push_back(identifier);
    told += "; the line uses the macro " + macro->name + ", which " + macro->place + " sets to " + macro->content;
    return false;
  });
  return told;
}

/// For "'NAME' : undeclared identifier", the macro that NAME nearly is.
std::string DescribeNearMacro(std::string_view message, const std::vector<Macro>& macros) {
  const size_t end = message.find(kUndeclared);
  if (end == std::string_view::npos) return {};
  // `end` is at the closing quote, so the search back starts one before it: in "'foo' : undeclared
  // identifier" they stand at 4 and 0, and the name is the 3 characters between.
  const size_t start = message.rfind('\'', end == 0 ? 0 : end - 1);
  if (start == std::string_view::npos) return {};
  const std::string_view name = message.substr(start + 1, end - start - 1);
  for (const Macro& macro : macros) {
    if (ZUN::EqualsIgnoringCase(macro.name, name)) {
      return "; the pass has the macro " + macro.name + ", at " + macro.place + ", and names are case-sensitive";
    }
  }
  // A second pass, so that a macro differing in case alone wins over a looser match earlier in the
  // list.
  for (const Macro& macro : macros) {
    if (ZUN::IsOneSlipApart(macro.name, name) || ZUN::IsPartOf(name, macro.name))
      return "; one that is near: the macro " + macro.name + ", at " + macro.place;
  }
  return {};
}

}  // namespace

std::string DescribeMacrosAt(std::string_view message, std::string_view text, const vShaderConcatenation& stage) {
  const std::vector<Macro>& macros = stage.GetClientMacros();
  if (macros.empty()) return {};
  if (std::string near = DescribeNearMacro(message, macros); !near.empty()) return near;
  const std::optional<uint32_t> line = FindFirstLine(message, stage);
  return line ? DescribeUsedMacros(LineOf(text, *line), macros) : std::string();
}

}  // namespace gfx
