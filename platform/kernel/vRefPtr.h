#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "kernel/vExport.h"

namespace ZUN {

/// Base of objects that count their own references. A new object has none: its first holder takes one, and the last
/// release destroys it. References may be taken and released on any thread.
class VRENDER_API vRefPtrObject {
 public:
  void AddRef() const {
    if (m_references.fetch_add(1, std::memory_order_relaxed) == 0) const_cast<vRefPtrObject*>(this)->_Construct();
  }
  void Release() const {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) const_cast<vRefPtrObject*>(this)->_Destroy();
  }

  virtual uint32_t GetReferenceCount() const { return m_references.load(); }
  /// Destroys an object that nobody has taken a reference to.
  virtual void Destroy() { _Destroy(); }

 protected:
  vRefPtrObject() = default;
  /// References stay with the original.
  vRefPtrObject(const vRefPtrObject&) {}
  vRefPtrObject& operator=(const vRefPtrObject&) { return *this; }
  virtual ~vRefPtrObject();

  /// Runs when the first reference is taken.
  virtual void _Construct() {}
  /// Runs when the last reference goes, and deletes the object.
  virtual void _Destroy();

 private:
  mutable std::atomic<uint32_t> m_references = 0;
};

/// Holds one reference to a vRefPtrObject, or nothing. `T` may be incomplete where the pointer is only copied or
/// destroyed. One thread at a time may assign a given pointer. `Counted` is the class that has AddRef and Release.
template <class T, class Counted = vRefPtrObject>
class vRefPtr {
 public:
  using RelocatableType = vRefPtr;

  constexpr vRefPtr() = default;
  constexpr vRefPtr(std::nullptr_t) {}
  vRefPtr(T* object) : m_object(object) { _AddRef(); }
  vRefPtr(const vRefPtr& other) : m_object(other.m_object) { _AddRef(); }
  vRefPtr(vRefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  template <class Derived>
  requires(!std::is_same_v<Derived, T> && std::is_convertible_v<Derived*, T*>) vRefPtr(const vRefPtr<Derived>& other)
      : vRefPtr(static_cast<T*>(other.Get())) {}
  ~vRefPtr() {
    if (m_object) m_object->Release();
  }

  /// Takes the new reference before it releases the old one, which may be all that keeps the new object alive.
  vRefPtr& operator=(vRefPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  T* Get() const { return const_cast<T*>(static_cast<const T*>(m_object)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return m_object != nullptr; }

  bool operator==(const vRefPtr& other) const { return m_object == other.m_object; }
  bool operator==(const T* object) const { return Get() == object; }
  bool operator==(std::nullptr_t) const { return !m_object; }

 private:
  void _AddRef() const {
    if (m_object) m_object->AddRef();
  }

  const Counted* m_object = nullptr;
};

/// A new object with its first reference.
template <class T, class... Arguments>
vRefPtr<T> MakeRefPtr(Arguments&&... arguments) {
  return new T(std::forward<Arguments>(arguments)...);
}

}  // namespace ZUN
