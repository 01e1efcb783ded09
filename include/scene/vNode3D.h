#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "scene/vNodeBaseTpl.h"

class vNode3DCS;

/// A placed instance of a renderable. The host holds its nodes and adds them to a culling system, which holds no
/// reference; the last release takes the node out of that system and destroys it.
///
/// References may be taken and released on any thread, but the last one not while a frame runs or while another thread
/// builds the scene.
class VRENDER_API vNode3D final : public vNodeBaseTpl<vNode3DCS, vNode3D> {
 public:
  using Ptr = ZUN::vRefPtr<vNode3D, vNode3D>;

  /// A node without references; null when memory is exhausted.
  static vNode3D* CreateInstance();
  static vNode3D* GetNodeFromID(uint32_t id) { return static_cast<vNode3D*>(vNodeBase::GetNodeFromID(id)); }

  void AddRef() const { ++m_referenceWord; }
  void Release() const;
  /// Condemns the node, so that culling systems can skip it. It stays in memory until its last release.
  void Destroy();
  bool IsValid() const { return (m_referenceWord & kDeleting) == 0; }

  int GetReferenceCount() const { return static_cast<int>(m_referenceWord & kCountMask); }
  bool IsReferenced() const { return GetReferenceCount() > 0; }
  /// Only while no other thread uses the node.
  void SetReferenceCount(uint32_t count);

  /// The box around the bounding sphere, in object space.
  vStatus GetOSBB(ZUN::vBoxVolume& box) const { return _GetOSBB(box); }

 private:
  // The reference word: the references, the threads that are inside Destroy, and whether the node is condemned.
  static constexpr uint32_t kCountMask = 0x00FFFFFF;
  static constexpr uint32_t kOneBusy = 0x01000000;
  static constexpr uint32_t kBusyMask = 0x7F000000;
  static constexpr uint32_t kDeleting = 0x80000000;

  vNode3D() = default;
  ~vNode3D() { RemoveNode3D(); }

  // Nodes lie side by side in blocks, in the order they were made, so that a frame's walk over them reads memory in
  // order rather than waiting on each node. Only under the lock of the nodes' lives.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* node) noexcept;

  void _Destroy() const { m_referenceWord |= kDeleting; }
  void _WaitForDeletion() const;

  mutable std::atomic<uint32_t> m_referenceWord = 0;
};

extern template class vNodeBaseTpl<vNode3DCS, vNode3D>;
