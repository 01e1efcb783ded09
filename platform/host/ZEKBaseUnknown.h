#pragma once

#include <memory>

#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"

/// Base of the host's objects, which are reference counted and hand out the interfaces that they implement.
class VRENDER_API ZEKBaseUnknown : public ZUN::vRefPtrObject {
 public:
  /// This object as `Interface`, holding one reference to it; empty when it does not implement the interface.
  template <class Interface>
  std::shared_ptr<Interface> QueryInterface() {
    auto* const implementation = dynamic_cast<Interface*>(this);
    if (!implementation) return nullptr;
    AddRef();
    return {implementation, [this](Interface*) { Release(); }};
  }
};
