#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "kernel/vExport.h"

namespace ZUN {

/// Base of objects held through vSmartPtr. The count lives in a link that can outlive the object, so holders of an
/// object that was destroyed early read null. A new object has no holder; the last one to go destroys it.
class VRENDER_API vSmartPtrObject {
 public:
  struct Link {
    vSmartPtrObject* object;            ///< null once the object is gone
    std::atomic<uint32_t> strongCount;  ///< the vSmartPtr that hold the link
    std::atomic<uint32_t> linkCount;    ///< 1 for the strong holders together, plus the weak ones
  };

  /// What an empty vSmartPtr points at. Never counted.
  static Link s_NullLink;

  virtual ~vSmartPtrObject();

  virtual uint32_t GetReferenceCount() const { return m_link->strongCount; }
  virtual uint32_t GetWeakReferenceCount() const;
  /// Destroys the object now, whoever holds it. Does nothing if its destruction has begun.
  virtual void Destroy();

 protected:
  vSmartPtrObject();
  /// Holders stay with the original.
  vSmartPtrObject(const vSmartPtrObject&) : vSmartPtrObject() {}
  vSmartPtrObject& operator=(const vSmartPtrObject&) { return *this; }

  /// Runs once, and deletes the object but not its link.
  virtual void _Destroy();

 private:
  friend class vSmartPtrManager;

  Link* m_link;
  std::atomic<bool> m_isDestroyed = false;
};

/// The counting behind vSmartPtr. Any thread.
class VRENDER_API vSmartPtrManager {
 public:
  using Link = vSmartPtrObject::Link;

  static Link* GetLink(const vSmartPtrObject* object) { return object ? object->m_link : &vSmartPtrObject::s_NullLink; }
  static Link* TakeStrong(Link* link) {
    if (link != &vSmartPtrObject::s_NullLink && ++link->strongCount == 1) ++link->linkCount;
    return link;
  }
  static void ReleaseStrong(Link* link) {
    if (link != &vSmartPtrObject::s_NullLink && --link->strongCount == 0) _OnLastStrongHolderGone(link);
  }
  /// Frees a link that nobody holds.
  static void ReleaseLink(Link* link);

 private:
  static void _OnLastStrongHolderGone(Link* link);
};

/// Holds a vSmartPtrObject, or nothing. `T` may be incomplete where the pointer is only copied or destroyed.
/// Pointers to one object may be copied and released on any thread; one thread at a time may assign a given pointer.
template <class T>
class vSmartPtr {
 public:
  using RelocatableType = vSmartPtr;

  constexpr vSmartPtr() = default;
  constexpr vSmartPtr(std::nullptr_t) {}
  vSmartPtr(T* object) : m_link(vSmartPtrManager::TakeStrong(vSmartPtrManager::GetLink(object))) {}
  vSmartPtr(const vSmartPtr& other) : m_link(vSmartPtrManager::TakeStrong(other.m_link)) {}
  vSmartPtr(vSmartPtr&& other) noexcept : m_link(std::exchange(other.m_link, &vSmartPtrObject::s_NullLink)) {}
  template <class Derived>
  requires(!std::is_same_v<Derived, T> && std::is_convertible_v<Derived*, T*>)
      vSmartPtr(const vSmartPtr<Derived>& other)
      : vSmartPtr(static_cast<T*>(other.Get())) {}
  ~vSmartPtr() { vSmartPtrManager::ReleaseStrong(m_link); }

  /// Takes the new link before it releases the old one, which may be all that keeps the new object alive.
  vSmartPtr& operator=(vSmartPtr other) noexcept {
    std::swap(m_link, other.m_link);
    return *this;
  }

  T* Get() const { return static_cast<T*>(m_link->object); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return m_link->object != nullptr; }

  bool operator==(const vSmartPtr& other) const { return m_link->object == other.m_link->object; }
  bool operator==(const T* object) const { return Get() == object; }
  bool operator==(std::nullptr_t) const { return !m_link->object; }

 private:
  vSmartPtrObject::Link* m_link = &vSmartPtrObject::s_NullLink;
};

/// Destroys an object that no pointer holds yet, as the release of its first holder would. For a factory that throws
/// away what it could not build whole.
template <class T>
void DestroyUnheld(T* object) {
  const vSmartPtr<T> onlyHolder = object;
}

/// A new object with its first holder.
template <class T, class... Arguments>
vSmartPtr<T> MakeSmartPtr(Arguments&&... arguments) {
  return new T(std::forward<Arguments>(arguments)...);
}

}  // namespace ZUN
