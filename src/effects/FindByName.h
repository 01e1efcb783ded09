#pragma once

#include <string_view>

/// The first record of the list whose `name` is exactly that, or null.
template <class List>
auto* FindByName(List& records, std::string_view name) {
  decltype(&*records.begin()) found = nullptr;
  for (auto& record : records) {
    if (record.name != name) continue;
    found = &record;
    break;
  }
  return found;
}
