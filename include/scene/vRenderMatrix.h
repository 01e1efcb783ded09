#pragma once

#include <cstdint>

#include "kernel/vHandle.h"
#include "kernel/vStatus.h"
#include "kernel/vTMatrix44.h"

/// The pool of world matrices. A matrix travels through the engine as a handle, and a handle that is 0, null or stale
/// reads as the identity. A persistent handle is reference counted; a volatile one dies with its frame.
///
/// There is no lock: the host builds its scene between frames, on one thread at a time.
class VRENDER_API vRenderMatrix {
 public:
  using Handle = handletd<vRenderMatrix>;

  enum Flags : uint32_t { kPersistent = 0, kVolatile = 1 };

  static constexpr Handle kNull{0xFFFFFFFF};

  vRenderMatrix() = delete;

  /// A new identity matrix; a persistent one has one reference. 0 when memory or handles are exhausted.
  static Handle Create(uint32_t flags);
  static Handle CreateVolatile(const ZUN::vMatrix44d& matrix);
  static vStatus AddRef(Handle handle);
  /// Drops a reference. True when that freed the matrix, and for a volatile handle of this frame.
  static bool Delete(Handle handle);

  /// Fails for a handle that names no matrix.
  static vStatus Set(Handle handle, const ZUN::vMatrix44d& matrix);
  /// The reference holds until the next volatile matrix is created.
  static const ZUN::vMatrix44d& Get(Handle handle);
  static void Get(Handle handle, ZUN::vMatrix44d& matrix) { matrix = Get(handle); }
  static void Get(Handle handle, ZUN::vMatrix44f& matrix) { matrix = ZUN::vMatrix44f(Get(handle)); }
  /// Reads the persistent matrix that `GetIndex` gave, whether or not it is still in use. 0 is the identity.
  static void GetByIndex(uint32_t index, ZUN::vMatrix44d& matrix);

  /// The matrix is taken as affine. A singular one succeeds with infinity throughout; a stale handle fails with the
  /// identity.
  static vStatus GetInverse(Handle handle, ZUN::vMatrix44d& inverse);
  static vStatus GetInverse(Handle handle, ZUN::vMatrix44f& inverse);
  static vStatus GetInverseTranspose(Handle handle, ZUN::vMatrix44d& inverse);
  static vStatus GetInverseTranspose(Handle handle, ZUN::vMatrix44f& inverse);

  /// How many persistent matrices the pool has room for; no index is larger.
  static uint32_t GetMatrixNumber();
  /// A stamp that every `Set` of a persistent matrix changes. 0 for any other handle.
  static uint32_t GetUID(Handle handle);
  /// Ends the life of the volatile matrices. The frame loop calls it.
  static void NextFrame();

  // These look at the handle alone, not at the pool.
  static constexpr bool IsIdentity(Handle handle) { return !handle; }
  static constexpr bool IsNull(Handle handle) { return handle == kNull; }
  static constexpr bool IsValidHandle(Handle handle) { return !IsIdentity(handle) && !IsNull(handle); }
  static constexpr bool IsVolatile(Handle handle) { return (handle.value & kVolatileBit) != 0; }
  /// The matrix's position in its pool, plus one.
  static constexpr uint32_t GetIndex(Handle handle) { return handle.value & kIndexMask; }

  // The fields of a handle.
  static constexpr uint32_t kVolatileBit = 0x80000000;
  static constexpr uint32_t kGenerationMask = 0x7F000000;
  static constexpr uint32_t kIndexMask = 0x00FFFFFF;
};
