/*
 * Turns the offsets kept in a layer's pool back into strings, ids and filter masks while passes
 * are created. Lists of names go through GetStrings, whose pointers lead into the pool and live no
 * longer than it does. Messages carry the context's place.
 */
#include "passes/vPassCreationContext.h"

#include <algorithm>
#include <cstdarg>

#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"

void vPassCreationContext::Tell(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  TellListAt(where, format, arguments);
  va_end(arguments);
}

const char* vPassCreationContext::GetString(vPoolString string, const char* ifAbsent) const {
  return string ? reinterpret_cast<const char*>(pool + string.offset) : ifAbsent;
}

std::vector<const char*> vPassCreationContext::GetStrings(vPoolList list) const {
  std::vector<const char*> strings;
  vPoolString next{list.offset};
  // The strings lie end to end and only the first has an offset. From "ab" at 0, the next is at 0
  // + 2 + 1 = 3. A count of 0 never touches the pool.
  while (strings.size() < list.count) {
    strings.push_back(GetString(next));
    next.offset += std::strlen(strings.back()) + 1;
  }
  return strings;
}

std::vector<uint32_t> vPassCreationContext::GetNameIds(vPoolList list) const {
  std::vector<uint32_t> ids;
  for (const char* name : GetStrings(list)) ids.push_back(RememberResourceName(name));
  return ids;
}

namespace {

std::string DescribeFilters(const vPassCreationContext::FilterMap& filters) {
  std::vector<std::pair<uint32_t, std::string_view>> byBit;
  for (const auto& [name, bit] : filters) byBit.emplace_back(bit, name);
  // Pairs compare by bit first, so the names are listed in the order of their bits, whatever order
  // the map has.
  std::ranges::sort(byBit);
  std::string names;
  for (const auto& [bit, name] : byBit) names += (names.empty() ? "" : ", ") + std::string(name);
  return names.empty() ? "none" : names;
}

}  // namespace

void CombineFilters(const vPassCreationContext& context, std::bitset<64>& mask, vPoolList names) {
  mask.reset();
  for (const char* name : context.GetStrings(names)) {
    const auto filter = context.filters.find(name);
    if (filter == context.filters.end()) {
      if (!context.areFiltersParsed) return;  // the parser has told why there are none
      ZUN::LogDefault(ZUN::kLogWarning,
                      "CombineFilters: Unable to find filter: %s\n  in %s; the filters after it are not looked at, "
                      "and those of %s are: %s",
                      name, context.where.c_str(), context.filtersSource.c_str(),
                      DescribeFilters(context.filters).c_str());
      // The bits of the names before this one stay set.
      return;
    }
    mask.set(filter->second);
  }
}
