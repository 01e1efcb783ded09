#pragma once

#include <cstdint>

#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vHash.h"
#include "kernel/vString.h"

/// The slots at which a pass system binds resources for all the draws of a pass, by the name that shaders give them.
struct GlobalParametersTable2 {
  ZUN::vHash<ZUN::vString, uint32_t> slots;
  uint32_t highestSlot = 0;
};

/// Interns slot tables. A table's handle is the hash of its content, so it is the same in every run and may be stored.
/// The empty table has handle 0. Tables are never removed. No lock is taken: one thread at a time.
class VRENDER_API vPassParameters {
 public:
  using Handle = handletd<vPassParameters>;

  vPassParameters() = delete;

  /// The order of the entries is part of the content. The stored copy's highest slot is raised to cover them all.
  /// A table whose hash is taken by a different one gets the next handle that is free.
  static Handle CreatePassParameters(const GlobalParametersTable2& table);

  /// An unknown handle gives an empty table. The reference is valid until the next table is created.
  static const GlobalParametersTable2& GetTable(Handle handle);

 private:
  static uint32_t _CreateHash(const GlobalParametersTable2& table);
};
