/*
 * Keeps a process-wide table from the hash of a name to its text, guarded by one mutex.
 * Remembering fills it, and recalling returns a copy, so the text stays good after the lock is
 * released.
 */
#include "passes/description/ResourceNames.h"

#include <mutex>

#include "kernel/vFormat.h"
#include "kernel/vHash.h"
#include "kernel/vImmortal.h"

namespace {

struct NameTable {
  std::mutex mutex;
  ZUN::vHash<uint32_t, std::string> names;
};

NameTable& Table() {
  static ZUN::vImmortal<NameTable> s_table;
  return *s_table;
}

}  // namespace

uint32_t RememberResourceName(std::string_view name) {
  const uint32_t id = ZUN::HashName(name);
  const std::lock_guard lock(Table().mutex);
  Table().names[id] = name;
  return id;
}

std::string RecallResourceName(uint32_t id) {
  const std::lock_guard lock(Table().mutex);
  const std::string* name = Table().names.Find(id);
  return name ? *name : ZUN::Format("%x", id);
}
