#include "passes/vPassCreationContext.h"

#include "kernel/vLog.h"
#include "passes/description/ResourceNames.h"

const char* vPassCreationContext::GetString(vPoolString string, const char* ifAbsent) const {
  return string ? reinterpret_cast<const char*>(pool + string.offset) : ifAbsent;
}

std::vector<const char*> vPassCreationContext::GetStrings(vPoolList list) const {
  std::vector<const char*> strings;
  vPoolString next{list.offset};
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

void CombineFilters(const vPassCreationContext& context, std::bitset<64>& mask, vPoolList names) {
  mask.reset();
  for (const char* name : context.GetStrings(names)) {
    const auto filter = context.filters.find(name);
    if (filter == context.filters.end()) {
      ZUN::LogDefault(ZUN::kLogWarning, "CombineFilters: Unable to find filter: %s", name);
      return;
    }
    mask.set(filter->second);
  }
}
