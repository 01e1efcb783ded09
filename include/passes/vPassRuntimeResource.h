#pragma once

#include <array>
#include <cstdint>

#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vHash.h"
#include "kernel/vRefPtr.h"
#include "kernel/vStatus.h"
#include "kernel/vTVec.h"

class vAccelerationStructure;
class vPassResources;
class vPassRuntimeResource;
class vPassSystemRuntime;
class vTextureResource;
struct vBuffer;
struct vFrameBuffer;
struct vImage;

/// Runtime resources by name id.
using vResolvedResources = ZUN::vHash<uint32_t, ZUN::vRefPtr<vPassRuntimeResource>>;

/// The GPU object behind one named resource of a pass system. It is created sized and empty, gets its object when a
/// pass that uses it is first prepared, and drops it when its size changes.
/// The table of its context owns it. Used under the pass resource manager's lock.
class VRENDER_API vPassRuntimeResource : public ZUN::vRefPtrObject {
 public:
  /// The two sizes of a render buffer. A description's "SwapchainID" picks one.
  using BaseSizes = std::array<ZUN::vTVec2<int>, 2>;

  /// A resource of the kind that the id was declared with, for the caller to take a reference to.
  /// Logs and gives null for an undeclared id and for a type without a kind.
  static vPassRuntimeResource* CreateInstance(uint32_t id, const BaseSizes& baseSizes);
  /// The table's resource of that id. While it has none, every call tries to create it.
  static vPassRuntimeResource* FindOrCreate(vResolvedResources& table, uint32_t id, const BaseSizes& baseSizes);

  /// The name id.
  uint32_t GetName() const { return m_name; }

  /// In pixels. Fails for what is not a texture.
  virtual vStatus GetSize(ZUN::vTVec2<int>& /*size*/) const { return kStatusFail; }
  /// Invalidates the resource if its size changes.
  virtual void ComputeSize(const BaseSizes& /*baseSizes*/) {}
  /// Creates the GPU object unless it exists.
  virtual void Prepare(const vPassResources* /*user*/, vPassSystemRuntime* /*runtime*/) {}
  /// Drops the GPU object, and with it a computed size.
  virtual void Invalidate() {}

  // Each is null before Prepare, and for the kinds that have no such object.
  virtual vTextureResource* GetTexture() const { return nullptr; }
  virtual handletd<vBuffer> GetBuffer() const { return {}; }
  virtual handletd<vImage> GetImage() const { return {}; }
  virtual vAccelerationStructure* GetAS() const { return nullptr; }

  /// Names a shared frame buffer that is built on the texture and must go with it.
  virtual void AssociateFramebuffer(handletd<vFrameBuffer> /*framebuffer*/) {}

 protected:
  explicit vPassRuntimeResource(uint32_t name) : m_name(name) {}

 private:
  uint32_t m_name;
};
