#pragma once

#include <cstdint>

#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"
#include "kernel/vStatus.h"

class vPassBase;
struct vPassReadContext;

/// The pass types that a layer's "Action" keys can name. The engine registers none by itself: the host calls the
/// `Register` of each type it wants, before it reads a description. No lock is taken.
class VRENDER_API vPassFactory {
 public:
  using ReadFunction = void (*)(const vPassReadContext& context);
  using CreateFunction = ZUN::vRefPtr<vPassBase> (*)();

  vPassFactory() = delete;

  /// Registering a name again replaces it for later reads. Descriptions that were already read keep their type.
  static void Register(const char* name, ReadFunction read, CreateFunction create);
  template <class Pass>
  static void Register(const char* name) {
    Register(name, &Pass::Read, []() -> ZUN::vRefPtr<vPassBase> { return ZUN::MakeRefPtr<Pass>(); });
  }

  /// Has the named type append its pass to the context's layer. An unknown name is logged and fails.
  static vStatus ReadPass(const char* name, vPassReadContext& context);
  /// `index` is a record's type index.
  static ZUN::vRefPtr<vPassBase> CreatePass(uint32_t index);
};
