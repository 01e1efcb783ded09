#include "passes/vPassParameters.h"

#include <algorithm>
#include <string>

#include "graphics/vGraphicsCore.h"
#include "kernel/vImmortal.h"

namespace {

using ParamTables = ZUN::vHash<uint32_t, GlobalParametersTable2>;

ParamTables& Tables() {
  static ZUN::vImmortal<ParamTables> s_paramTable;
  return *s_paramTable;
}

bool HaveSameSlots(const GlobalParametersTable2& a, const GlobalParametersTable2& b) {
  return std::ranges::equal(a.slots, b.slots,
                            [](const auto& x, const auto& y) { return x.key == y.key && x.value == y.value; });
}

}  // namespace

vPassParameters::Handle vPassParameters::CreatePassParameters(const GlobalParametersTable2& table) {
  // The hashed text has no separators, so {A1: 2} and {A: 12} collide. Handle 0 is kept for the empty table.
  uint32_t handle = _CreateHash(table);
  for (;; ++handle) {
    if (handle == 0 && !table.slots.IsEmpty()) continue;
    const GlobalParametersTable2* stored = Tables().Find(handle);
    if (!stored) break;
    if (HaveSameSlots(*stored, table)) return Handle(handle);
  }

  GlobalParametersTable2 copy = table;
  for (const auto& slot : copy.slots) copy.highestSlot = std::max(copy.highestSlot, slot.value);
  vGraphicsCore::EnsureCommitEnd();
  Tables().Insert(handle, std::move(copy));
  return Handle(handle);
}

const GlobalParametersTable2& vPassParameters::GetTable(Handle handle) {
  // An unknown handle stays free: it may come from a cache file, ahead of the table that it stands for.
  static ZUN::vImmortal<GlobalParametersTable2> s_empty;
  const GlobalParametersTable2* table = Tables().Find(handle.value);
  return table ? *table : *s_empty;
}

uint32_t vPassParameters::_CreateHash(const GlobalParametersTable2& table) {
  std::string text;
  for (const auto& slot : table.slots) text.append(slot.key.View()).append(std::to_string(slot.value));
  return ZUN::HashName(text);
}
