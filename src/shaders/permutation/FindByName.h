#pragma once

#include <string_view>

#include "kernel/vArray.h"

/// The first record whose `name` is exactly this one, or null.
template <class Record>
const Record* FindByName(const vArray<Record>& records, std::string_view name) {
  for (const Record& record : records) {
    if (record.name == name) return &record;
  }
  return nullptr;
}
